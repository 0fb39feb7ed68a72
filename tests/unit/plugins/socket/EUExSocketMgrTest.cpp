// zodSocketMgr against real peers on the loopback address. The sockets are
// GIO's, driven by the default GLib main context, which the tests run.
#include "plugins/socket/EUExSocketMgr.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gio/GioSockets.h"
#include "support/LoopbackPeers.h"
#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using testing::LoopbackFamily;
using testing::LoopbackTcpPeer;
using testing::LoopbackUdpEcho;
using testing::PluginHarness;

// The text around a data event such as onData(7,'hi')}. record() uses both ends to recognise the
// line and to cut out the opId and the text.
const std::string kDataStart = "if(zodSocketMgr.onData!=null){zodSocketMgr.onData(";
const std::string kDataEnd = "')}";

// Unlike the answers below, this event carries just the opId, with no type and value, and no
// semicolon after the call.
std::string disconnectedLine(int opId) {
  return "if(zodSocketMgr.onDisconnected!=null){zodSocketMgr.onDisconnected(" +
         std::to_string(opId) + ")}";
}

// The 2 marks an integer value: cbConnected for opId 7 with value 0 ends in "(7,2,0);}". Value 0
// is success and 1 is failure.
std::string answerLine(const std::string& callback, int opId, int value) {
  return "if(zodSocketMgr." + callback + "!=null){zodSocketMgr." + callback + "(" +
         std::to_string(opId) + ",2," + std::to_string(value) + ");}";
}

// Collects what the page would have been told: `events` holds each line in order, `received` the
// decoded text for each opId, and `dataEvents` how many pieces it came in. Lines get there through
// call() and runUntil(), so a test that takes lines from the harness itself hides them from saw().
class EUExSocketMgrTest : public ::testing::Test {
 protected:
  EUExSocketMgrTest() {
    harness.registerPlugin<EUExSocketMgr>("EUExSocketMgr");
    // The platform keeps a pointer to `sockets`, which is declared before `harness` and therefore
    // outlives it.
    harness.platform.socketLayer = &sockets;
  }

  // Sends a command; the lines it evaluated.
  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    std::vector<std::string> lines = harness.call("zodSocketMgr", method, args);
    // Answers given during the call itself are recorded too, so a later saw() or runUntil() finds
    // them even if nothing more arrives.
    record(lines);
    return lines;
  }

  // Runs the main context until `done` holds or `limit` passes.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Handles whatever is ready without blocking, then collects the lines and tests `done`. The
      // deadline is looked at last, so `done` is tried at least once however short the limit is.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      record(harness.takeEvaluated());
      if (done()) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      // A pause of one millisecond, so that waiting for a peer does not keep a processor busy.
      g_usleep(1000);
    }
  }

  // Runs the main context for `time`, for checks that nothing happens.
  void runFor(std::chrono::milliseconds time) {
    // The condition is never true, so the full time passes, and lines that arrive meanwhile are
    // still recorded.
    runUntil([] { return false; }, time);
  }

  void record(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      events.push_back(line);
      if (line.starts_with(kDataStart) && line.ends_with(kDataEnd)) {
        // In "onData(7,'hi')}" the first ",'" after the opening ends the opId, so the digits
        // before it give 7. The body starts two characters later and stops before the closing
        // "')}", which leaves "hi".
        const size_t quote = line.find(",'", kDataStart.size());
        const int opId = std::stoi(line.substr(kDataStart.size(), quote - kDataStart.size()));
        const std::string body = line.substr(quote + 2, line.size() - quote - 2 - kDataEnd.size());
        std::optional<std::string> text = testing::decodeScriptString(body);
        // A failed ASSERT leaves just this function: the test goes on, marked as failed, and the
        // remaining lines of this batch are not recorded.
        ASSERT_TRUE(text.has_value()) << "not a sound script string: " << line;
        // Pieces are joined in order of arrival, because a stream may be delivered in other
        // portions than it was sent in.
        received[opId] += *text;
        ++dataEvents[opId];
      }
    }
  }

  bool saw(const std::string& line) const {
    return std::find(events.begin(), events.end(), line) != events.end();
  }

  // A TCP socket under `opId` connected to `port` (cbConnected seen).
  void connectTcp(const std::string& opId, const std::string& host, std::uint16_t port) {
    // The ASSERTs here end the helper and not the calling test, which then runs on without a
    // connection.
    ASSERT_EQ(call("createTCPSocket", {opId}),
              std::vector<std::string>{answerLine("cbCreateTCPSocket", std::stoi(opId), 0)});
    call("setInetAddressAndPort", {opId, host, std::to_string(port)});
    ASSERT_TRUE(runUntil([&] { return saw(answerLine("cbConnected", std::stoi(opId), 0)); }));
  }

  platform::gio::GioSockets sockets;
  PluginHarness harness;
  std::vector<std::string> events;
  std::map<int, std::string> received;
  std::map<int, int> dataEvents;
};

TEST_F(EUExSocketMgrTest, TcpTextGoesOutAndComesBackExactly) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  connectTcp("7", "127.0.0.1", peer.port());

  // Quotes, a backslash, line breaks of both kinds, CJK, an emoji, and
  // percent signs, which arrive as sent (no percent-decoding).
  const std::string text = "say \"hi\", it's me\nline two\r\nback\\slash 中文 😀 %41 100% %zz";
  EXPECT_EQ(call("sendData", {"7", text}),
            std::vector<std::string>{answerLine("cbSendData", 7, 0)});
  // Waits for the length and compares afterwards, so wrong bytes of the right length show as a
  // difference instead of a time-out.
  ASSERT_TRUE(runUntil([&] { return received[7].size() >= text.size(); }));
  EXPECT_EQ(received[7], text);
}

TEST_F(EUExSocketMgrTest, TcpWorksWithAnIpv6Peer) {
  // Both the peer and the address given to the page are IPv6; "::1" is passed without brackets.
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo, LoopbackFamily::IPv6);
  connectTcp("3", "::1", peer.port());
  call("sendData", {"3", "over six"});
  ASSERT_TRUE(runUntil([&] { return received[3] == "over six"; }));
}

TEST_F(EUExSocketMgrTest, ClosedPortGivesDisconnectedAndNoConnected) {
  call("createTCPSocket", {"4"});
  // Nobody listens on this port, so the connect fails, and the page hears of it through the same
  // event as a lost connection.
  call("setInetAddressAndPort", {"4", "127.0.0.1", std::to_string(testing::closedTcpPort())});
  ASSERT_TRUE(runUntil([&] { return saw(disconnectedLine(4)); }));
  EXPECT_FALSE(saw(answerLine("cbConnected", 4, 0)));

  // The socket may connect again afterwards, now to a peer that listens.
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  // The opId is used without creating it again, so a failed connect must not remove the socket.
  call("setInetAddressAndPort", {"4", "127.0.0.1", std::to_string(peer.port())});
  EXPECT_TRUE(runUntil([&] { return saw(answerLine("cbConnected", 4, 0)); }));
}

TEST_F(EUExSocketMgrTest, ConnectTimeOutEndsAConnectThatHangs) {
  testing::LoopbackUnansweredPort unanswered;
  call("createTCPSocket", {"5"});
  // Has to come before the peer is set, because setting the peer is what starts the connect.
  call("setTimeOut", {"5", "1500"});
  const auto start = std::chrono::steady_clock::now();
  call("setInetAddressAndPort", {"5", "127.0.0.1", std::to_string(unanswered.port())});
  ASSERT_TRUE(runUntil([&] { return saw(disconnectedLine(5)); }, std::chrono::seconds(5)));
  // 1500 ms give a one-second time-out.
  const auto waited = std::chrono::steady_clock::now() - start;
  // The half second is dropped from 1500 ms. The lower bound leaves 50 ms for timer tolerance, and
  // the upper one stays below 1500 ms, so a time-out that kept the fraction would fail.
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::milliseconds(1450));
  EXPECT_FALSE(saw(answerLine("cbConnected", 5, 0)));

  // Without a time-out the connect keeps waiting.
  call("createTCPSocket", {"6"});
  call("setInetAddressAndPort", {"6", "127.0.0.1", std::to_string(unanswered.port())});
  // Longer than the one-second limit above, so a time-out shared between sockets would show here.
  runFor(std::chrono::milliseconds(1500));
  EXPECT_FALSE(saw(disconnectedLine(6)));
}

TEST_F(EUExSocketMgrTest, PeerThatClosesGivesItsDataThenDisconnected) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::sendThenClose("bye 'now'"));
  connectTcp("8", "localhost", peer.port());
  ASSERT_TRUE(runUntil([&] { return saw(disconnectedLine(8)); }));
  EXPECT_EQ(received[8], "bye 'now'");
  // The disconnect is the last line of all, which proves that the data was delivered before it.
  EXPECT_EQ(events.back(), disconnectedLine(8));
}

TEST_F(EUExSocketMgrTest, TenMegabytesInOneGoArriveWholeAndInOrder) {
  std::string bytes(10 * 1024 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The letters repeat every 26 bytes, and i / 4096 shifts them by one in each further block.
    // Position 4096 holds "v" where the plain pattern would give "u", so blocks that are lost or
    // swapped do not go unnoticed.
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  }
  // A multi-byte character at every 1000th place, so that reads cut some.
  for (size_t i = 0; i + 3 < bytes.size(); i += 1000) {
    // The character takes three bytes and replaces three letters, so the length stays at 10 MiB.
    bytes.replace(i, 3, "中");
  }
  LoopbackTcpPeer peer(LoopbackTcpPeer::sendThenClose(bytes));
  connectTcp("9", "127.0.0.1", peer.port());
  ASSERT_TRUE(runUntil([&] { return saw(disconnectedLine(9)); }, std::chrono::seconds(60)));
  EXPECT_EQ(received[9].size(), bytes.size());
  // Compared inside EXPECT_TRUE so that a failure does not print both strings of ten megabytes.
  EXPECT_TRUE(received[9] == bytes) << "the bytes differ";
  EXPECT_GT(dataEvents[9], 1) << "a stream this long arrives in blocks";
}

// The second part is written as two literals because "c" and "d" are hex digits and would
// otherwise be read as part of the \xAD escape.
TEST_F(EUExSocketMgrTest, CharacterSplitBetweenTwoSegmentsArrivesWhole) {
  // "中" is E4 B8 AD; the peer sends its bytes in two writes 100 ms apart.
  LoopbackTcpPeer peer(LoopbackTcpPeer::sendInParts({"ab\xE4\xB8",
                                                     "\xAD"
                                                     "cd"}));
  connectTcp("2", "127.0.0.1", peer.port());
  // Seven bytes in all: two letters, three bytes of the character and two letters.
  ASSERT_TRUE(runUntil([&] { return received[2].size() >= 7; }));
  EXPECT_EQ(received[2], "ab中cd");
  // Two events: "ab" comes at once, while the two bytes of the unfinished character are held back
  // and delivered with the second part as "中cd".
  EXPECT_EQ(dataEvents[2], 2);
  call("closeSocket", {"2"});
}

TEST_F(EUExSocketMgrTest, BytesThatAreNotUtf8DoNotTakeTheRestWithThem) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::sendThenClose("caf\xE9 ok"));
  connectTcp("6", "127.0.0.1", peer.port());
  ASSERT_TRUE(runUntil([&] { return saw(disconnectedLine(6)); }));
  // E9 would open a three-byte character in UTF-8, but a space follows. That one byte becomes
  // U+FFFD, written EF BF BD, and the text after it is kept.
  EXPECT_EQ(received[6], "caf\xEF\xBF\xBD ok");
}

TEST_F(EUExSocketMgrTest, CloseOfConnectedSocketReportsDisconnectedAndForgetsIt) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  connectTcp("1", "127.0.0.1", peer.port());
  // The disconnect is evaluated during the close call itself, without running the main context.
  EXPECT_EQ(call("closeSocket", {"1"}), std::vector<std::string>{disconnectedLine(1)});
  // A closed opId answers 1, as an unknown one does.
  EXPECT_EQ(call("sendData", {"1", "x"}), std::vector<std::string>{answerLine("cbSendData", 1, 1)});
  // The opId is free again.
  EXPECT_EQ(call("createTCPSocket", {"1"}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", 1, 0)});
}

TEST_F(EUExSocketMgrTest, CloseWhileConnectingAbandonsSilently) {
  testing::LoopbackUnansweredPort unanswered;
  call("createTCPSocket", {"5"});
  call("setInetAddressAndPort", {"5", "127.0.0.1", std::to_string(unanswered.port())});
  // The page was never told of a connection, so it gets no disconnect either. The wait that
  // follows checks that the abandoned connect does not report later.
  EXPECT_TRUE(call("closeSocket", {"5"}).empty());
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(saw(disconnectedLine(5)));
}

TEST_F(EUExSocketMgrTest, SecondPeerSettingDoesNotReconnect) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  connectTcp("1", "127.0.0.1", peer.port());
  call("setInetAddressAndPort", {"1", "127.0.0.1", std::to_string(peer.port())});
  runFor(std::chrono::milliseconds(200));
  // Checked at both ends: the peer accepted one connection and the page was told of one.
  EXPECT_EQ(peer.accepted(), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), answerLine("cbConnected", 1, 0)), 1);
}

TEST_F(EUExSocketMgrTest, AnswersOfCreationAndSendingWithoutConnection) {
  EXPECT_EQ(call("createTCPSocket", {"12"}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", 12, 0)});
  // TCP and UDP sockets share one set of opIds, so 12 is taken for both kinds.
  EXPECT_EQ(call("createTCPSocket", {"12"}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", 12, 1)});
  EXPECT_EQ(call("createUDPSocket", {"12", "0"}),
            std::vector<std::string>{answerLine("cbCreateUDPSocket", 12, 1)});
  // Never connected: the bytes are dropped, the answer is still 0.
  EXPECT_EQ(call("sendData", {"12", "lost"}),
            std::vector<std::string>{answerLine("cbSendData", 12, 0)});
  EXPECT_EQ(call("sendData", {"99", "x"}),
            std::vector<std::string>{answerLine("cbSendData", 99, 1)});
  // Calls with missing arguments or unknown opIds do nothing harmful.
  EXPECT_TRUE(call("setInetAddressAndPort", {"98"}).empty());
  EXPECT_TRUE(call("setTimeOut", {}).empty());
  EXPECT_TRUE(call("closeSocket", {}).empty());
}

TEST_F(EUExSocketMgrTest, UdpDatagramEchoArrivesWithItsSender) {
  LoopbackUdpEcho echo;
  EXPECT_EQ(call("createUDPSocket", {"20", "0"}),
            std::vector<std::string>{answerLine("cbCreateUDPSocket", 20, 0)});
  // A UDP socket has no connect step to wait for: the peer is set and the datagram can be sent
  // straight away.
  call("setInetAddressAndPort", {"20", "127.0.0.1", std::to_string(echo.port())});
  const std::string text = "hi 'there' %41 中文";
  call("sendData", {"20", text});
  EXPECT_TRUE(saw(answerLine("cbSendData", 20, 0)));
  ASSERT_TRUE(runUntil([&] { return !received[20].empty(); }));
  // Each datagram's text is preceded by its sender as "{address:port}", here the echo's own, and a
  // percent sign arrives as it was sent.
  EXPECT_EQ(received[20], "{127.0.0.1:" + std::to_string(echo.port()) + "}" + text);
}

TEST_F(EUExSocketMgrTest, UdpReachesIpv6AndNamedPeers) {
  LoopbackUdpEcho echo6(LoopbackFamily::IPv6);
  call("createUDPSocket", {"21", "0"});
  call("setInetAddressAndPort", {"21", "::1", std::to_string(echo6.port())});
  call("sendData", {"21", "six"});
  ASSERT_TRUE(runUntil([&] { return !received[21].empty(); }));
  // The IPv6 address stands in the prefix without brackets, so the port is what follows the last
  // colon.
  EXPECT_EQ(received[21], "{::1:" + std::to_string(echo6.port()) + "}six");

  // A host name is looked up without blocking; the answer follows it.
  LoopbackUdpEcho echo4;
  call("createUDPSocket", {"22", "0"});
  call("setInetAddressAndPort", {"22", "localhost", std::to_string(echo4.port())});
  call("sendData", {"22", "named"});
  ASSERT_TRUE(runUntil([&] { return !received[22].empty(); }));
  // Looked for after the echo has arrived, because the answer waits for the name lookup and need
  // not come from the call itself.
  EXPECT_TRUE(saw(answerLine("cbSendData", 22, 0)));
  EXPECT_TRUE(received[22].ends_with("}named")) << received[22];
}

TEST_F(EUExSocketMgrTest, UdpBoundToAGivenPortReceivesThere) {
  // Find a free port, then let the page bind it and receive a datagram.
  std::uint16_t port = 0;
  {
    // The probe lives just in this block: its end closes the socket and frees the port for the
    // page to bind.
    LoopbackUdpEcho probe;
    port = probe.port();
  }
  call("createUDPSocket", {"23", std::to_string(port)});
  call("createUDPSocket", {"24", "0"});
  call("setInetAddressAndPort", {"24", "127.0.0.1", std::to_string(port)});
  call("sendData", {"24", "to the bound port"});
  ASSERT_TRUE(runUntil([&] { return !received[23].empty(); }));
  // The sender's port was chosen by the system, so the test compares the end of the text and not
  // the prefix.
  EXPECT_TRUE(received[23].ends_with("}to the bound port")) << received[23];
}

TEST_F(EUExSocketMgrTest, CleanClosesEverySocketWithoutEvents) {
  LoopbackTcpPeer peer(LoopbackTcpPeer::echo);
  connectTcp("1", "127.0.0.1", peer.port());
  LoopbackUdpEcho echo;
  call("createUDPSocket", {"2", "0"});
  call("setInetAddressAndPort", {"2", "127.0.0.1", std::to_string(echo.port())});
  // Both messages are sent without running the main context before the page changes, so their
  // echoes are still on the way when the sockets are closed.
  call("sendData", {"1", "late"});
  call("sendData", {"2", "late"});
  harness.loadPage("file://" + (harness.bundle() / "widget" / "next.html").string());
  harness.takeEvaluated();
  // Forgets what was reported up to the page change, so that anything recorded in the next 300 ms
  // comes from a socket that outlived its page. events.front() below is evaluated just on failure,
  // when the list is not empty.
  events.clear();
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(events.empty()) << events.front();
  // The opIds are free for the new page.
  EXPECT_EQ(call("createTCPSocket", {"1"}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", 1, 0)});
}

// One page cannot take every descriptor of the process: past the limit a
// socket is refused as a duplicate is, and the author learns why once.
TEST_F(EUExSocketMgrTest, APageHoldsAtMostTheSocketLimit) {
  // Taken from the plugin's own constant, so the test follows when the limit is changed.
  const int limit = static_cast<int>(EUExSocketMgr::kMaxSockets);
  for (int i = 1; i <= limit; ++i) {
    ASSERT_EQ(call("createTCPSocket", {std::to_string(i)}),
              std::vector<std::string>{answerLine("cbCreateTCPSocket", i, 0)});
  }
  // Asks for a UDP socket after filling up with TCP ones: both kinds count towards the same limit.
  const auto refused = call("createUDPSocket", {std::to_string(limit + 1), "0"});
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_TRUE(refused[0].starts_with("console.warn('corvane: zodSocketMgr gives a page at most " +
                                     std::to_string(limit) + " sockets"))
      << refused[0];
  EXPECT_EQ(refused[1], answerLine("cbCreateUDPSocket", limit + 1, 1));
  // The second refusal evaluates its answer alone, without the warning.
  EXPECT_EQ(call("createTCPSocket", {std::to_string(limit + 2)}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", limit + 2, 1)});

  // A closed socket makes room for one more.
  call("closeSocket", {"1"});
  EXPECT_EQ(call("createTCPSocket", {std::to_string(limit + 2)}),
            std::vector<std::string>{answerLine("cbCreateTCPSocket", limit + 2, 0)});
}

}  // namespace
}  // namespace corvane
