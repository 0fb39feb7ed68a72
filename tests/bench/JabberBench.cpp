// zodJabber through a local ejabberd, side by side in one run with a plain
// client that sends the same stanzas over a blocking socket:
//  (1) chat messages per second from a page (sendData commands through the
//      command channel of a page view on the test platform, the session on
//      the platform's GIO connection) to a second account;
//  (2) a 5 MB in-band file transfer from the page, offer to close.
// The second account counts what arrives. Prints figures; asserts nothing.
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "EjabberdServer.h"
#include "platform/gio/GioSockets.h"
#include "plugins/jabber/EUExJabber.h"
#include "plugins/jabber/JabberStanzas.h"
#include "plugins/jabber/JabberText.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
using e2e::XmppTestClient;
using jabber::XmlElement;

constexpr int kMessages = 5000;
// A multiple of 512, so the plain client's loop sends 10,240 full blocks.
constexpr size_t kFileBytes = 5 * 1024 * 1024;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs the default GLib main context on the calling thread until `done` holds or 300 seconds have
// passed. It returns nothing, so a caller that must know about a timeout has to look at its own
// condition again.
void pump(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(300);
  while (!done() && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(100);
  }
}

// Bob counts `count` message bodies from `from`; the time the last arrived.
std::future<Clock::time_point> countMessages(XmppTestClient& bob, const std::string& from,
                                             int count) {
  // Runs on a thread of its own, because the main thread is busy sending or driving the page's
  // session. `bob` is captured by reference: it must outlive the future, and nothing else may read
  // from it until the future is ready.
  return std::async(std::launch::async, [&bob, from, count] {
    int seen = 0;
    while (seen < count) {
      if (!bob.waitFor([&](const XmlElement& e) { return XmppTestClient::bodyFrom(e, from); },
                       std::chrono::seconds(60))) {
        // Gives up when no matching message comes in time, so that a lost one does not leave the
        // caller waiting for good.
        break;
      }
      ++seen;
    }
    return Clock::now();
  });
}

// Bob takes an offer and the bytestream; the time the close arrived, or
// the epoch when the bytes were not all there.
std::future<Clock::time_point> receiveFile(XmppTestClient& bob, size_t size) {
  // Follows the transfer in order: offer, answer, open, answer, then data until the close. Both
  // answers repeat the request's id and go back to its sender. If an expected stanza does not
  // come, the result is the epoch.
  return std::async(std::launch::async, [&bob, size] {
    auto offer = bob.waitFor([](const XmlElement& e) { return e.child("si") != nullptr; });
    if (!offer)
      return Clock::time_point{};
    bob.send("<iq type='result' id='" + offer->attribute("id") + "' to='" +
             offer->attribute("from") + "'/>");
    auto open = bob.waitFor([](const XmlElement& e) { return e.child("open") != nullptr; });
    if (!open)
      return Clock::time_point{};
    bob.send("<iq type='result' id='" + open->attribute("id") + "' to='" + open->attribute("from") +
             "'/>");
    size_t got = 0;
    for (;;) {
      auto next = bob.waitFor([](const XmlElement& e) {
        return e.child("data") != nullptr || e.child("close") != nullptr;
      });
      if (!next)
        return Clock::time_point{};
      // Tested before the data is touched, since a close stanza need not have the `data` child
      // that the next line dereferences.
      if (next->child("close") != nullptr)
        break;
      // Counts decoded bytes, not base64 characters: a 512-byte block travels as 684. A block that
      // does not decode adds 0, so the total falls short and the result is the epoch.
      got += jabber::decodeBase64(next->child("data")->text).value_or("").size();
    }
    return got == size ? Clock::now() : Clock::time_point{};
  });
}

int run() {
  e2e::EjabberdServer server;
  if (!server.started()) {
    std::fprintf(stderr, "ejabberd did not start\n");
    return 1;
  }
  for (const char* name : {"alice", "bob", "carol"}) {
    server.registerUser(name, "pw");
  }
  const std::string host = server.host();
  const std::string bobAddress = "bob@" + host + "/qmtr";

  platform::gio::GioSockets sockets;
  testing::PluginHarness harness;
  harness.registerPlugin<EUExJabber>("EUExJabber");
  // Set before the log-in, which opens the connection. `sockets` is declared ahead of `harness`
  // and so is destroyed after it.
  harness.platform.socketLayer = &sockets;
  bool loggedIn = false;
  auto watch = [&] {
    for (const std::string& line : harness.takeEvaluated()) {
      // Once true it stays true, because a later batch of lines need not hold the log-in callback
      // again.
      loggedIn = loggedIn || line.find("cbLogin(0,2,0)") != std::string::npos;
    }
  };
  harness.call("zodJabber", "login", {"alice", "pw", host, std::to_string(server.port())});
  pump([&] {
    watch();
    return loggedIn;
  });
  XmppTestClient bob;
  XmppTestClient carol;
  if (!loggedIn || !bob.logIn(server.port(), host, "bob", "pw") ||
      !carol.logIn(server.port(), host, "carol", "pw")) {
    std::fprintf(stderr, "log-in failed\n");
    return 1;
  }

  // (1) Messages.
  auto pageDone = countMessages(bob, "alice@" + host + "/qmtr", kMessages);
  const auto pageStart = Clock::now();
  // One non-blocking turn of the main context after each command gives the session a chance to
  // work while commands are still being issued.
  for (int i = 0; i < kMessages; ++i) {
    harness.call("zodJabber", "sendData", {"message number " + std::to_string(i), "bob"});
    g_main_context_iteration(nullptr, FALSE);
  }
  // Covers issuing the commands and those single turns, not the delivery to Bob.
  const double issueTime = seconds(Clock::now() - pageStart);
  // Polls the future with a zero wait. Calling `get` straight away would block the thread whose
  // main context drives the page's session.
  pump([&] { return pageDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  const double pageTime = seconds(pageDone.get() - pageStart);

  auto plainDone = countMessages(bob, "carol@" + host + "/qmtr", kMessages);
  const auto plainStart = Clock::now();
  for (int i = 0; i < kMessages; ++i) {
    carol.send(
        jabber::stanza::message("bob@" + host, i + 1, "message number " + std::to_string(i)));
  }
  // Here `get` may block directly, as the plain client does not depend on the main context.
  const double plainTime = seconds(plainDone.get() - plainStart);
  std::printf("messages to a second account (%d):\n", kMessages);
  std::printf("  page (zodJabber.sendData)  %9.0f /s\n", kMessages / pageTime);
  std::printf("  plain socket client        %9.0f /s\n", kMessages / plainTime);
  // Both sides send the same count, so the ratio of the rates is the inverse ratio of the times: 2
  // s for the page and 1 s for the plain client give 0.50.
  std::printf("  page / plain               %9.2f (goal >= 0.5)\n", plainTime / pageTime);
  std::printf("  (the page's commands alone %9.0f /s)\n", kMessages / issueTime);

  // (2) A 5 MB file.
  std::filesystem::create_directories(harness.documents() / "box");
  std::string content(kFileBytes, '\0');
  // The bytes run 0, 131, 6, 137 and so on; as 131 is odd, every 256 bytes hold each byte value
  // once.
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 131);
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before `sendFile` is called.
  std::ofstream(harness.documents() / "box" / "big.bin", std::ios::binary) << content;
  auto pageFile = receiveFile(bob, kFileBytes);
  const auto fileStart = Clock::now();
  harness.call("zodJabber", "sendFile", {"box://big.bin", bobAddress});
  pump([&] { return pageFile.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  const auto pageEnd = pageFile.get();
  // With an epoch result this figure means nothing, which is why the printed line is then marked
  // INCOMPLETE.
  const double pageFileTime = seconds(pageEnd - fileStart);

  // Started only after the first receiver's result has been collected, since both read from `bob`.
  auto plainFile = receiveFile(bob, kFileBytes);
  const auto plainFileStart = Clock::now();
  carol.send(jabber::stanza::fileOffer(901, bobAddress, "9001", "big.bin", kFileBytes));
  // Waits for the answer with the offer's id before opening the stream, and likewise for 902
  // before sending data, which keeps to the order `receiveFile` expects.
  carol.waitFor([](const XmlElement& e) { return e.attribute("id") == "901"; });
  const std::string self = "carol@" + host + "/qmtr";
  carol.send(jabber::stanza::bytestreamOpen(self, 902, bobAddress, "9001"));
  carol.waitFor([](const XmlElement& e) { return e.attribute("id") == "902"; });
  int id = 903;
  std::uint16_t seq = 0;
  // `seq` counts blocks from 0 to 10,239, well within 16 bits. Ids go on from 903, which leaves
  // 11,143 for the close.
  for (size_t at = 0; at < content.size(); at += 512) {
    carol.send(jabber::stanza::bytestreamData(self, id++, bobAddress, seq++, "9001",
                                              jabber::encodeBase64(content.substr(at, 512))));
  }
  carol.send(jabber::stanza::bytestreamClose(self, id, bobAddress, "9001"));
  const auto plainEnd = plainFile.get();
  const double plainFileTime = seconds(plainEnd - plainFileStart);
  std::printf("a 5 MB in-band transfer (512-byte blocks), offer to close:\n");
  std::printf("  page (zodJabber.sendFile)  %9.2f s%s\n", pageFileTime,
              pageEnd == Clock::time_point{} ? " (INCOMPLETE)" : "");
  std::printf("  plain socket client        %9.2f s%s\n", plainFileTime,
              plainEnd == Clock::time_point{} ? " (INCOMPLETE)" : "");
  // Both receivers have finished by now, so no other thread is still using `bob`.
  bob.close();
  carol.close();
  return 0;
}

}  // namespace
}  // namespace corvane

int main() {
  return corvane::run();
}
