// The session against scripted peers on the loopback address: each test's
// peer plays the server (and the other client) stanza by stanza, including
// the ways a peer can misbehave.
#include "plugins/jabber/LibJabber.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gio/GioSockets.h"
#include "plugins/jabber/JabberText.h"
#include "support/LoopbackPeers.h"
#include "support/TempDir.h"

namespace corvane::jabber {
namespace {

using testing::LoopbackTcpPeer;

// Full addresses, resource included. The session builds its own from the name and the domain given
// to login, and the scripts must use the same one.
const std::string kPeer = "bob@d.test/qmtr";
const std::string kSelf = "alice@d.test/qmtr";

// The server's side of one connection, run on the peer's thread.
class Script {
 public:
  // The descriptor is only borrowed, and nothing in this class closes it.
  explicit Script(int fd) : fd_(fd) {}

  // Reads until `needle` has arrived; returns everything up to and
  // including it (and keeps the rest). Empty after 10 s or a close.
  std::string until(const std::string& needle) {
    // The limit covers the whole wait, not each read. The poll returns after at most 100 ms, so
    // the limit is also noticed on a silent connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      // Looks in the buffer before reading, because one read can bring several stanzas and an
      // earlier call may have left the wanted one behind.
      if (const size_t at = buffer_.find(needle); at != std::string::npos) {
        std::string taken = buffer_.substr(0, at + needle.size());
        buffer_.erase(0, at + needle.size());
        return taken;
      }
      pollfd p{fd_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) {
        return {};
      }
      // POLLHUP is included so that a closed connection reaches recv, which then returns 0 and
      // ends the wait at once.
      if ((p.revents & (POLLIN | POLLHUP)) != 0) {
        char chunk[8192];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
          return {};
        }
        buffer_.append(chunk, static_cast<size_t>(got));
      }
    }
  }
  void send(const std::string& bytes) { testing::writeAll(fd_, bytes); }
  // Sends in two writes with a pause, so the client reads two blocks.
  void sendSplit(const std::string& bytes, size_t at) {
    send(bytes.substr(0, at));
    // The pause gives the client time to read the first part on its own. Without it both parts
    // could arrive as a single block.
    g_usleep(50 * 1000);
    send(bytes.substr(at));
  }

  // Plays the server through the log-in of alice with password "pw";
  // returns what the client sent: header, auth request, auth, presence.
  std::vector<std::string> logIn(const std::string& authAnswer = "<iq type='result' id='2'/>") {
    std::vector<std::string> sent;
    sent.push_back(until("http://etherx.jabber.org/streams\">"));
    // The id 5f3a is what the client has to mix into its digest, so the digest test computes its
    // expected value from it.
    send(
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
        "xmlns:stream='http://etherx.jabber.org/streams' id='5f3a' from='d.test'>");
    sent.push_back(until("</iq>"));
    send(
        "<iq type='result' id='1'><query xmlns='jabber:iq:auth'><username/><password/>"
        "<digest/><resource/></query></iq>");
    sent.push_back(until("</iq>"));
    send(authAnswer);
    // Taking the presence out of the buffer lets the next until start at the first stanza the
    // client sends after the log-in.
    sent.push_back(until("<presence/>"));
    return sent;
  }

 private:
  int fd_;
  std::string buffer_;
};

// What the session told its listener, in order.
class Recorder : public JabberListener {
 public:
  void jabberLogin(bool ok) override { add(ok ? "login ok" : "login failed"); }
  void jabberData(const std::string& from, const std::string& body) override {
    add("data " + from + ":" + body);
  }
  void jabberFile(const std::string& from, const std::string& name, std::int64_t size) override {
    add("file " + from + " " + name + " " + std::to_string(size));
  }
  void jabberSendFile(bool ok) override { add(ok ? "sent ok" : "sent failed"); }
  void jabberReceiveFile(bool ok) override { add(ok ? "received ok" : "received failed"); }
  void jabberOffLine() override { add("offline"); }
  void jabberPresence(const std::string& from, bool available) override {
    add("presence " + from + (available ? " available" : " unavailable"));
  }

  // Events are kept as plain strings in one list, so a test can compare order, content and the
  // absence of extras in a single step.
  void add(std::string event) { events.push_back(std::move(event)); }
  bool saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  std::vector<std::string> events;
};

class LibJabberTest : public ::testing::Test {
 protected:
  LibJabberTest() { session.setListener(&recorder); }
  // The recorder is declared after the session and so is destroyed before it. Detaching it first
  // keeps the session from reporting to an object that is gone.
  ~LibJabberTest() override { session.setListener(nullptr); }

  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Handles all pending socket work on the test's own thread before the condition is looked
      // at.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      // The condition comes before the deadline, so one that becomes true in the last round still
      // counts.
      if (done()) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      g_usleep(1000);
    }
  }
  void runFor(std::chrono::milliseconds time) {
    // The condition never holds, so this runs for the full time. Tests use it to give unwanted
    // events a chance to show up.
    runUntil([] { return false; }, time);
  }
  bool saw(const std::string& event) {
    // The whole history is searched, so an event that came earlier matches at once. Tests that
    // reuse the session for several cases clear the list for this reason.
    return runUntil([&] { return recorder.saw(event); });
  }

  // Logs in to `peer` as alice of the domain d.test.
  void logIn(LoopbackTcpPeer& peer) {
    // A true result only means that the attempt has started. The outcome arrives later as an
    // event, once the main context has run.
    ASSERT_TRUE(session.login(sockets, "alice", "pw", "127.0.0.1", peer.port(), "d.test"));
    ASSERT_TRUE(saw("login ok"));
    ASSERT_EQ(session.jabberStatus(), kLoggedIn);
  }

  // Declared before the session, which is given a reference to it at log-in, so it outlives the
  // session.
  platform::gio::GioSockets sockets;
  LibJabber session;
  Recorder recorder;
  testing::TempDir dir;
};

TEST_F(LibJabberTest, LogInSendsTheLowerCaseDigestThenPresence) {
  std::vector<std::string> sent;
  std::mutex m;
  // The script runs on the peer's thread, hence the mutex around what it shares with the test. The
  // peer is declared after those variables and is destroyed before them.
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    auto got = s.logIn();
    {
      std::lock_guard<std::mutex> guard(m);
      sent = got;
    }
    // Waits for text that does not come, which keeps the connection open until the client closes
    // it or ten seconds pass. Returning would end the connection.
    s.until("never");
  });
  logIn(peer);
  // The client can report its log-in before the peer's thread has stored what it read, so the test
  // waits for all four pieces.
  ASSERT_TRUE(runUntil([&] {
    std::lock_guard<std::mutex> guard(m);
    return sent.size() == 4;
  }));
  // The header names the address connected to, not the domain d.test that was passed along with
  // it.
  EXPECT_EQ(sent[0],
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <stream:stream to=\"127.0.0.1\" "
            "xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\">");
  EXPECT_EQ(sent[1],
            "<iq type=\"get\" id=\"1\"><query xmlns=\"jabber:iq:auth\"><username>alice</username>"
            "</query></iq>");
  EXPECT_EQ(sent[2], "<iq type=\"set\" id=\"2\"><query xmlns=\"jabber:iq:auth\"><digest>" +
                         loginDigest("5f3a", "pw") +
                         "</digest><username>alice</username><resource>qmtr</resource></query>"
                         "</iq>");
  EXPECT_EQ(sent[3], "<presence/>");
}

TEST_F(LibJabberTest, OnlyAPlainResultToTheDigestLogsIn) {
  struct Case {
    const char* what;
    std::string answers;  // what the server sends after the digest
  };
  // In the third case the result has id 7 and must be passed over, since only the answer to id 2
  // decides the log-in.
  const std::vector<Case> cases = {
      {"an error of the digest's id", "<iq type='error' id='2'><error code='401'/></iq>"},
      {"a result carrying an error", "<iq type='result' id='2'><error code='401'/></iq>"},
      {"a result of another id, then the error",
       "<iq type='result' id='7'/><iq type='error' id='2'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.events.clear();
    LoopbackTcpPeer peer([&](int fd) {
      Script s(fd);
      // The exchange is written out because Script::logIn would go on to wait for a presence,
      // which a failed log-in does not send.
      s.until("streams\">");
      s.send("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='x'>");
      s.until("</iq>");
      s.send("<iq type='result' id='1'/>");
      s.until("</iq>");
      s.send(c.answers);
      s.until("never");
    });
    ASSERT_TRUE(session.login(sockets, "alice", "pw", "127.0.0.1", peer.port(), "d.test"));
    ASSERT_TRUE(saw("login failed"));
    EXPECT_FALSE(recorder.saw("login ok"));
    // With no session left, the next pass can log in again on the same object.
    EXPECT_EQ(session.jabberStatus(), kNoSession);
  }
}

TEST_F(LibJabberTest, NoConnectionAtAllIsAFailedLogInAndALostOneGoesOffLine) {
  EXPECT_FALSE(session.login(sockets, "alice", "pw", "", 5222, ""));
  // An empty address fails at once with false. A closed port is found out only while connecting,
  // so login returns true and the failure comes as "offline".
  ASSERT_TRUE(session.login(sockets, "alice", "pw", "127.0.0.1", testing::closedTcpPort(), ""));
  ASSERT_TRUE(saw("offline"));
  EXPECT_FALSE(recorder.saw("login failed"));
}

TEST_F(LibJabberTest, PingGetsAnEmptyResultAndMessagesArriveWhole) {
  std::string pong;
  std::mutex m;
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    s.send("<iq from='d.test' to='" + kSelf +
           "' id='c2s1' type='get'><ping xmlns='urn:xmpp:ping'/></iq>");
    std::string answer = s.until("/>");
    {
      std::lock_guard<std::mutex> guard(m);
      pong = answer;
    }
    // A body cut inside an entity and inside a CJK character, then two
    // messages in one write, one of them an error that says nothing.
    const std::string message = "<message from='" + kPeer +
                                "' type='chat'><body>say &quot;hi&quot; &lt;b&gt; &amp; 中文\n"
                                "two</body></message>";
    // Three bytes past the start of the entity cuts it after "&qu".
    s.sendSplit(message, message.find("&quot;") + 3);
    // The character takes three bytes in UTF-8, and the cut falls after the first of them.
    s.sendSplit(message, message.find("中") + 1);
    // Our own presence coming back and a subscription request are no news
    // of a peer; the peer's going away is.
    s.send("<presence from='" + kSelf + "' to='" + kSelf + "'/><presence from='" + kPeer +
           "' type='subscribe'/><presence from='" + kPeer + "' type='unavailable'/>");
    s.send("<message from='" + kPeer +
           "' type='error'><body>bounced</body></message>"
           "<message from='" +
           kPeer + "'><body>last</body></message>");
    s.until("never");
  });
  logIn(peer);
  // This message is sent last, so once it has arrived the earlier stanzas have been dealt with and
  // the exact list can be compared below.
  ASSERT_TRUE(saw("data " + kPeer + ":last"));
  {
    std::lock_guard<std::mutex> guard(m);
    EXPECT_EQ(pong, "<iq id=\"c2s1\" to=\"d.test\" type=\"result\"/>");
    // The answer must not carry a terminating NUL onto the wire.
    EXPECT_EQ(pong.find('\0'), std::string::npos);
  }
  const std::string whole = "data " + kPeer + ":say \"hi\" <b> & 中文\ntwo";
  // Both split messages arrive whole. The bounced one, our own presence and the subscription
  // request leave no event.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"login ok", whole, whole,
                                                       "presence " + kPeer + " unavailable",
                                                       "data " + kPeer + ":last"}));
}

TEST_F(LibJabberTest, MessagesGoOutOnlyWhenLoggedIn) {
  std::string got;
  std::mutex m;
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    std::string first = s.until("</message>");
    std::string second = s.until("</message>");
    std::lock_guard<std::mutex> guard(m);
    got = first + second;
  });
  // This message is dropped and not kept for later. It uses up no number either, since the first
  // one after the log-in is m_1.
  session.sendData("too early", "bob");
  logIn(peer);
  session.sendData("a < b & \"c\"", "bob");
  session.sendData("again", "bob");
  ASSERT_TRUE(runUntil([&] {
    std::lock_guard<std::mutex> guard(m);
    return !got.empty();
  }));
  // The bare name "bob" is completed with the domain, and the special characters in the body go
  // out as entities.
  EXPECT_EQ(got,
            "<message to=\"bob@d.test\" id=\"m_1\"><body>a &lt; b &amp; &quot;c&quot;</body>"
            "<x xmlns=\"jabber:x:event\"><composing/></x></message>"
            "<message to=\"bob@d.test\" id=\"m_2\"><body>again</body>"
            "<x xmlns=\"jabber:x:event\"><composing/></x></message>");
}

TEST_F(LibJabberTest, SendingAFileOffersOpensAndSendsBlocksOf512) {
  const auto path = dir.path() / "notes.txt";
  std::string content(1300, '\0');
  for (size_t i = 0; i < content.size(); ++i) {
    // The factor 7 is odd, so the content runs through all 256 byte values, NUL and markup
    // characters among them.
    content[i] = static_cast<char>(i * 7);
  }
  std::ofstream(path, std::ios::binary) << content;
  std::vector<std::string> sent;
  std::mutex m;
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    std::vector<std::string> got{s.until("</iq>")};
    // The log-in used ids 1 and 2, so the offer is 3 and the opening 4. The client goes on only
    // after each of these two is answered.
    s.send("<iq type='result' id='3' from='" + kPeer + "'/>");
    got.push_back(s.until("/></iq>"));
    s.send("<iq type='result' id='4' from='" + kPeer + "'/>");
    // Three data blocks and the close are read without answering any of them, so the client must
    // not wait for a result per block.
    for (int i = 0; i < 4; ++i) {
      got.push_back(s.until("</iq>"));
    }
    std::lock_guard<std::mutex> guard(m);
    sent = got;
  });
  logIn(peer);
  ASSERT_TRUE(session.sendFile(path.string(), kPeer));
  // The first transfer is still under way, since its offer has not been answered while the main
  // context stands still.
  EXPECT_FALSE(session.sendFile(path.string(), kPeer));  // one transfer at a time
  ASSERT_TRUE(saw("sent ok"));
  ASSERT_TRUE(runUntil([&] {
    std::lock_guard<std::mutex> guard(m);
    return sent.size() == 6;
  }));
  // The session chooses the stream id itself, so it is read from the offer and then expected
  // unchanged in the stanzas that follow. The 4 skips the characters of id=" before the value.
  const std::string sid = [&] {
    const size_t at = sent[0].find("<si ");
    const size_t id = sent[0].find("id=\"", at) + 4;
    return sent[0].substr(id, sent[0].find('"', id) - id);
  }();
  EXPECT_NE(sent[0].find("<iq type=\"set\" id=\"3\" to=\"" + kPeer + "\">"), std::string::npos);
  EXPECT_NE(sent[0].find("<file xmlns=\"http://jabber.org/protocol/si/profile/file-transfer\" "
                         "name=\"notes.txt\" size=\"1300\"/>"),
            std::string::npos);
  EXPECT_EQ(sent[1], "<iq from=\"" + kSelf + "\" id=\"4\" to=\"" + kPeer +
                         "\" type=\"set\"><open xmlns=\"http://jabber.org/protocol/ibb\" "
                         "block-size=\"4096\" sid=\"" +
                         sid + "\" stanza=\"iq\"/></iq>");
  for (int block = 0; block < 3; ++block) {
    // Two full blocks make 1024 bytes, which leaves 276 of the 1300 for the last.
    const size_t bytes = block < 2 ? 512 : 276;
    // Ids continue from the opening as 5, 6 and 7, while seq starts at 0 for the stream. The close
    // then takes id 8.
    EXPECT_EQ(sent[2 + block],
              "<iq from=\"" + kSelf + "\" id=\"" + std::to_string(5 + block) + "\" to=\"" + kPeer +
                  "\" type=\"set\"><data xmlns=\"http://jabber.org/protocol/ibb\" seq=\"" +
                  std::to_string(block) + "\" sid=\"" + sid + "\">" +
                  encodeBase64(content.substr(block * 512, bytes)) + "</data></iq>");
  }
  EXPECT_EQ(sent[5], "<iq from=\"" + kSelf + "\" id=\"8\" to=\"" + kPeer +
                         "\" type=\"set\"><close xmlns=\"http://jabber.org/protocol/ibb\" sid=\"" +
                         sid + "\"/></iq>");
  EXPECT_EQ(session.jabberFTStatus(), kIdle);
}

TEST_F(LibJabberTest, ARefusedOfferEndsTheSendingAndEmptyFilesAreNotOffered) {
  const auto path = dir.path() / "a.bin";
  std::ofstream(path, std::ios::binary) << "abc";
  std::ofstream(dir.path() / "empty.bin", std::ios::binary);
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    s.until("</iq>");
    // The refusal names id 3. That is the offer's number only if the two calls that return false
    // below use none up.
    s.send("<iq type='error' id='3' from='" + kPeer + "'><error code='403'/></iq>");
    s.until("never");
  });
  EXPECT_FALSE(session.sendFile(path.string(), kPeer));  // not logged in
  logIn(peer);
  // An empty file is turned down on the spot, before any offer goes to the peer.
  EXPECT_FALSE(session.sendFile((dir.path() / "empty.bin").string(), kPeer));
  ASSERT_TRUE(session.sendFile(path.string(), kPeer));
  ASSERT_TRUE(saw("sent failed"));
  EXPECT_EQ(session.jabberFTStatus(), kIdle);
}

// An offer of `size` bytes from bob, named `name`, with stream id `sid`.
std::string offer(const std::string& id, const std::string& sid, const std::string& name,
                  const std::string& size) {
  // Values go into the stanza unescaped, so callers must not pass quotes or markup characters.
  return "<iq type='set' id='" + id + "' from='" + kPeer + "' to='" + kSelf +
         "'><si xmlns='http://jabber.org/protocol/si' id='" + sid +
         "' profile='http://jabber.org/protocol/si/profile/file-transfer'><file "
         "xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='" +
         name + "' size='" + size + "'/></si></iq>";
}

// The sender can be replaced, which lets a test slip in a stanza from somebody who is not part of
// the transfer.
std::string ibb(const std::string& id, const std::string& child, const std::string& from = kPeer) {
  return "<iq type='set' id='" + id + "' from='" + from + "' to='" + kSelf + "'>" + child + "</iq>";
}

// Takes raw bytes and encodes them itself, so tests state the content as it should end up in the
// file.
std::string dataBlock(const std::string& sid, int seq, const std::string& bytes) {
  return "<data xmlns='http://jabber.org/protocol/ibb' sid='" + sid + "' seq='" +
         std::to_string(seq) + "'>" + encodeBase64(bytes) + "</data>";
}

TEST_F(LibJabberTest, AnAcceptedOfferArrivesByteExact) {
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    // The pattern repeats after 251 bytes, which does not divide 1000, so the three blocks differ
    // and a swapped or repeated one would be noticed.
    content += static_cast<char>(i % 251);
  }
  std::vector<std::string> sent;
  std::mutex m;
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    s.send(offer("o1", "s9", "../../evil/report.bin", std::to_string(content.size())));
    std::vector<std::string> got{s.until("</iq>")};
    s.send(ibb("i1", "<open xmlns='http://jabber.org/protocol/ibb' sid='s9' block-size='4096'/>"));
    got.push_back(s.until("/>"));
    // A block of a stream nobody offered, and one from someone else, are
    // not part of the file.
    s.send(ibb("x1", dataBlock("other", 0, "junk")));
    // This block has the right stream id and the seq of the real first block, so only its sender
    // tells it apart.
    s.send(ibb("x2", dataBlock("s9", 0, "junk"), "mallory@d.test/qmtr"));
    std::string stream;
    // Steps of 1000 give three blocks with seq 0, 1 and 2.
    for (size_t at = 0, seq = 0; at < content.size(); at += 1000, ++seq) {
      stream += ibb("d" + std::to_string(seq),
                    dataBlock("s9", static_cast<int>(seq), content.substr(at, 1000)));
    }
    // The cut falls in the middle of the joined stanzas, so the reader has to keep an unfinished
    // one until the rest arrives.
    s.sendSplit(stream, stream.size() / 2 + 3);
    s.send(ibb("c1", "<close xmlns='http://jabber.org/protocol/ibb' sid='s9'/>"));
    // The next empty element must be the answer to c1, as checked below. An answer to any of the
    // blocks before it would be picked up here instead.
    got.push_back(s.until("/>"));
    std::lock_guard<std::mutex> guard(m);
    sent = got;
  });
  logIn(peer);
  // The folders in the offered name are gone and the sender is shortened to the name within the
  // domain.
  ASSERT_TRUE(saw("file bob report.bin 3000"));
  const auto savePath = dir.path() / "in.bin";
  // The sender's name is only shown, and the file goes to the path the caller gives.
  ASSERT_TRUE(session.receiveFile(savePath.string()));
  ASSERT_TRUE(saw("received ok"));
  std::ifstream in(savePath, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, content);
  ASSERT_TRUE(runUntil([&] {
    std::lock_guard<std::mutex> guard(m);
    return sent.size() == 3;
  }));
  EXPECT_NE(sent[0].find("<iq id=\"o1\" to=\"" + kPeer + "\" from=\"" + kSelf +
                         "\" type=\"result\"><si xmlns=\"http://jabber.org/protocol/si\">"),
            std::string::npos);
  EXPECT_NE(sent[0].find("<value>http://jabber.org/protocol/ibb</value>"), std::string::npos);
  // The results repeat the ids the peer chose, i1 for the opening and c1 for the close.
  EXPECT_EQ(sent[1], "<iq from=\"" + kSelf + "\" id=\"i1\" to=\"" + kPeer + "\" type=\"result\"/>");
  EXPECT_EQ(sent[2], "<iq from=\"" + kSelf + "\" id=\"c1\" to=\"" + kPeer + "\" type=\"result\"/>");
  EXPECT_TRUE(runUntil([&] { return session.jabberFTStatus() == kIdle; }));
}

TEST_F(LibJabberTest, MisbehavingSendersFailTheReceiveWithoutAWholeFile) {
  struct Case {
    const char* what;
    std::function<void(Script&)> play;  // after the open was answered
    std::vector<std::string> events;    // after "file …"
  };
  const std::string open =
      "<open xmlns='http://jabber.org/protocol/ibb' sid='s1' block-size='4096'/>";
  const std::vector<Case> cases = {
      {"a block past the offered size",
       [&](Script& s) {
         // Five bytes and then six make 11, one more than the 10 that were offered.
         s.send(ibb("d0", dataBlock("s1", 0, "12345")));
         s.send(ibb("d1", dataBlock("s1", 1, "678901")));
         s.until("never");
       },
       {"received failed"}},
      {"a block that is not Base64",
       [&](Script& s) {
         // "@" is not in the Base64 alphabet, so the block cannot be decoded.
         s.send(ibb("d0",
                    "<data xmlns='http://jabber.org/protocol/ibb' sid='s1' seq='0'>@@@@</data>"));
         s.until("never");
       },
       {"received failed"}},
      {"a close before the end",
       [&](Script& s) {
         // Only five of the ten offered bytes arrive before the close.
         s.send(ibb("d0", dataBlock("s1", 0, "12345")));
         s.send(ibb("c0", "<close xmlns='http://jabber.org/protocol/ibb' sid='s1'/>"));
         s.until("never");
       },
       {"received failed"}},
      {"the stream closed mid-transfer",
       [&](Script& s) { s.send(ibb("d0", dataBlock("s1", 0, "12345"))); },
       {"received failed", "offline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.events.clear();
    // This thread runs the play after the opening was answered. When the play returns, as in the
    // last case, the connection ends, so the failed transfer is reported first and the lost
    // session after it.
    LoopbackTcpPeer peer([&](int fd) {
      Script s(fd);
      s.logIn();
      s.send(offer("o1", "s1", "f.txt", "10"));
      s.until("</iq>");
      s.send(ibb("i1", open));
      s.until("/>");
      c.play(s);
    });
    logIn(peer);
    ASSERT_TRUE(saw("file bob f.txt 10"));
    const auto savePath = dir.path() / "part.txt";
    ASSERT_TRUE(session.receiveFile(savePath.string()));
    // The 2 stands for the log-in and the offer, which come before the events of the case.
    ASSERT_TRUE(runUntil([&] { return recorder.events.size() >= 2 + c.events.size(); }));
    // Waiting a little longer lets a surplus event, such as a second failure, appear before the
    // exact comparison.
    runFor(std::chrono::milliseconds(100));
    std::vector<std::string> expected{"login ok", "file bob f.txt 10"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(recorder.events, expected);
    // A failed transfer must leave no partial file under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(savePath));
  }
}

TEST_F(LibJabberTest, RefusingAnOfferAnswers403AndLetsTheNextOneIn) {
  std::vector<std::string> sent;
  std::mutex m;
  LoopbackTcpPeer peer([&](int fd) {
    Script s(fd);
    s.logIn();
    s.send(offer("o1", "s1", "a.txt", "5"));
    // Each refusal is awaited before the next offer is sent, so the answers are stored in the
    // order o1, o2, o3.
    std::vector<std::string> got{s.until("</iq>")};
    // Offers whose name or size cannot be used are refused at once.
    s.send(offer("o2", "s2", "..", "5"));
    got.push_back(s.until("</iq>"));
    s.send(offer("o3", "s3", "b.txt", "-4"));
    got.push_back(s.until("</iq>"));
    {
      std::lock_guard<std::mutex> guard(m);
      sent = got;
    }
    s.send(offer("o4", "s4", "c.txt", "7"));
    // While that offer waits, another one is not taken.
    s.send(offer("o5", "s5", "d.txt", "9"));
    s.until("never");
  });
  logIn(peer);
  ASSERT_TRUE(saw("file bob a.txt 5"));
  session.refuseAcceptFile();
  EXPECT_EQ(session.jabberFTStatus(), kIdle);
  ASSERT_TRUE(saw("file bob c.txt 7"));
  // Gives the offer sent right behind c.txt time to arrive, as its absence proves nothing earlier.
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(recorder.saw("file bob d.txt 9"));
  // The log-in, a.txt and c.txt are all the listener hears of. The two unusable offers are refused
  // without telling it.
  EXPECT_EQ(recorder.events.size(), 3u);
  ASSERT_TRUE(runUntil([&] {
    std::lock_guard<std::mutex> guard(m);
    return sent.size() == 3;
  }));
  for (const auto& [index, id] :
       std::vector<std::pair<int, std::string>>{{0, "o1"}, {1, "o2"}, {2, "o3"}}) {
    // An offer refused by the user and one refused by the session itself get the same answer,
    // apart from the id.
    EXPECT_EQ(sent[index], "<iq id=\"" + id + "\" to=\"" + kPeer + "\" from=\"" + kSelf +
                               "\" type=\"error\"><error code=\"403\" type=\"AUTH\"><forbidden "
                               "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>");
  }
}

}  // namespace
}  // namespace corvane::jabber
