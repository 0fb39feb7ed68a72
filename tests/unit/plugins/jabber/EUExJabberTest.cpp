// zodJabber as pages see it: answers and events as script lines, the
// engine's one session, and events only for the page that listens now.
#include "plugins/jabber/EUExJabber.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gio/GioSockets.h"
#include "plugins/jabber/JabberText.h"
#include "support/LoopbackPeers.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using testing::LoopbackTcpPeer;
using testing::PluginHarness;

// Reads from `fd` until `needle` arrives (10 s at most).
bool readUntil(int fd, std::string& buffer, const std::string& needle) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (buffer.find(needle) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) {
      return false;
    }
    if ((p.revents & (POLLIN | POLLHUP)) != 0) {
      char chunk[4096];
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        return false;
      }
      buffer.append(chunk, static_cast<size_t>(got));
    }
  }
  buffer.erase(0, buffer.find(needle) + needle.size());
  return true;
}

// A server that logs alice in, then sends a message from bob each time the
// test raises `next`, until the test ends.
class MessagingServer {
 public:
  MessagingServer()
      : peer_([this](int fd) {
          std::string in;
          readUntil(fd, in, "streams\">");
          testing::writeAll(
              fd, "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='k'>");
          readUntil(fd, in, "</iq>");
          testing::writeAll(fd, "<iq type='result' id='1'/>");
          readUntil(fd, in, "</iq>");
          testing::writeAll(fd, "<iq type='result' id='2'/>");
          readUntil(fd, in, "<presence/>");
          int sent = 0;
          while (sent < 5) {
            if (next_.load() > sent) {
              ++sent;
              testing::writeAll(fd, "<message from='bob@d.test/qmtr'><body>m" +
                                        std::to_string(sent) + " 'q' %41</body></message>");
            }
            // What the client sends is read and dropped; its close ends this.
            pollfd p{fd, POLLIN, 0};
            char chunk[4096];
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT) == 0) {
              return;
            }
          }
          readUntil(fd, in, "never");
        }) {}
  std::uint16_t port() const { return peer_.port(); }
  void sendNext() { ++next_; }

 private:
  std::atomic<int> next_{0};
  LoopbackTcpPeer peer_;
};

class EUExJabberTest : public ::testing::Test {
 protected:
  EUExJabberTest() {
    harness.registerPlugin<EUExJabber>("EUExJabber");
    harness.platform.socketLayer = &sockets;
    harness.services.jabberDomain = "d.test";
  }

  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      for (std::string& line : harness.takeEvaluated()) {
        lines.push_back(std::move(line));
      }
      if (done()) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      g_usleep(1000);
    }
  }
  bool sees(const std::string& line) {
    return runUntil([&] { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
  }
  void runFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    runUntil([&] { return std::chrono::steady_clock::now() > end; });
  }
  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    auto out = harness.call("zodJabber", method, args);
    lines.insert(lines.end(), out.begin(), out.end());
    return out;
  }

  static std::string message(int n) {
    return "if(zodJabber.onData!=null){zodJabber.onData('bob@d.test/qmtr:m" + std::to_string(n) +
           " \\'q\\' A')}";
  }

  platform::gio::GioSockets sockets;
  PluginHarness harness;
  std::vector<std::string> lines;
};

TEST_F(EUExJabberTest, EventsGoToThePageThatListensNowAndNeverToOneThatWent) {
  MessagingServer server;
  call("login", {"alice", "pw", "127.0.0.1", std::to_string(server.port())});
  ASSERT_TRUE(sees("if(zodJabber.cbLogin!=null){zodJabber.cbLogin(0,2,0);}"));
  server.sendNext();
  // Received texts are percent-decoded ("%41" is "A") and escaped for the
  // script string.
  ASSERT_TRUE(sees(message(1)));

  // The page's view goes; the session stays, but tells nobody.
  harness.replaceView();
  lines.clear();
  server.sendNext();
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(lines.empty());

  // The new page listens from its first call on.
  call("sendData", {"hello", "bob"});
  server.sendNext();
  EXPECT_TRUE(sees(message(3)));
  EXPECT_EQ(EUExJabber::session().domain(), "d.test");
}

TEST_F(EUExJabberTest, ArgumentsThatCannotWorkAnswerAtOnce) {
  call("close", {});  // whatever session an earlier page left
  const std::vector<std::string> noPort = call("login", {"alice", "pw", "127.0.0.1", "0"});
  EXPECT_EQ(noPort.back(), "if(zodJabber.cbLogin!=null){zodJabber.cbLogin(0,2,1);}");
  const std::vector<std::string> missing =
      call("sendFile", {"nothing/here.txt", "bob@d.test/qmtr"});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("1110302"), std::string::npos);
  // A file that exists, while not logged in.
  std::filesystem::create_directories(harness.documents() / "box");
  std::ofstream(harness.documents() / "box" / "a.txt") << "abc";
  EXPECT_EQ(
      call("sendFile", {"box://a.txt", "bob@d.test/qmtr"}),
      std::vector<std::string>{"if(zodJabber.cbSendFile!=null){zodJabber.cbSendFile(0,2,1);}"});
  // Outside the application's folders nothing is sent, whatever exists there.
  const std::vector<std::string> outside = call("sendFile", {"file:///etc/hostname", "bob"});
  ASSERT_FALSE(outside.empty());
  EXPECT_NE(outside.back().find("1110302"), std::string::npos);
}

}  // namespace
}  // namespace corvane
