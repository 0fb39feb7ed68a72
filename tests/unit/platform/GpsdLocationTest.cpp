/*
 * Plays the part of gpsd on a loopback TCP port and checks what GpsdLocation makes of it: the
 * address setting, the watch request, the fixes and the failures. The peer's side is a blocking
 * script that gets the connected descriptor, while the session reports through callbacks as the
 * GLib loop runs. What the client asked for passes from the script to the test through a promise.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/GpsdLocation.h"
#include "platform/gio/GioSockets.h"
#include "support/GlibLoop.h"
#include "support/LoopbackPeers.h"

namespace corvane::platform {
namespace {

using testing::LoopbackTcpPeer;
using testing::runGlibFor;
using testing::runGlibUntil;

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed connection into
// an error return; a SIGPIPE would end the whole test process.
void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<size_t>(n);
  }
}

// Reads until the client asked to watch; what it sent.
std::string readWatch(int fd) {
  std::string got;
  char buffer[256];
  // The request may arrive in pieces, so the search covers all that was gathered, not just the
  // last chunk. A closed connection ends the loop as well, and the caller then gets what came
  // until then.
  while (got.find(";\n") == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(GpsdLocationTest, AddressesAreRead) {
  struct Case {
    const char* text;
    // Empty when the text must be refused; the port of such a row is not compared.
    std::optional<std::string> host;
    std::uint16_t port;
  } cases[] = {
      {"127.0.0.1:2947", "127.0.0.1", 2947},
      {"gps.local", "gps.local", 2947},
      {"[::1]:3000", "::1", 3000},
      {"[::1]", "::1", 2947},
      {"host:0", std::nullopt, 0},
      {"host:99999", std::nullopt, 0},
      {"host:abc", std::nullopt, 0},
      {":2947", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"[::1", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    auto address = GpsdLocation::parseAddress(c.text);
    // Both must agree before the host of the row is dereferenced below.
    ASSERT_EQ(address.has_value(), c.host.has_value()) << c.text;
    if (address) {
      EXPECT_EQ(address->host, *c.host) << c.text;
      EXPECT_EQ(address->port, c.port) << c.text;
    }
  }
}

TEST(GpsdLocationTest, ReportsEveryFixOfTheWatch) {
  // The peer's script holds a reference to this promise, so it is declared before the peer and
  // destroyed after it.
  std::promise<std::string> askedPromise;
  std::future<std::string> asked = askedPromise.get_future();
  LoopbackTcpPeer gpsd([&askedPromise](int fd) {
    sendAll(fd, "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3}\n");
    askedPromise.set_value(readWatch(fd));
    // No fix yet, a sky report, noise, then two fixes, one split in two writes.
    sendAll(fd,
            "{\"class\":\"TPV\",\"mode\":1}\n{\"class\":\"SKY\",\"satellites\":[]}\nnot json\n");
    // The second report breaks off in the middle of a line, and the pause lets the client read
    // that half alone. It has to keep the unfinished line until the rest arrives.
    sendAll(fd, "{\"class\":\"TPV\",\"mode\":2,\"lat\":39.9,\"lon\":116.4}\n{\"class\":\"TPV\",");
    ::usleep(50000);
    sendAll(fd, "\"mode\":3,\"lat\":-33.8688,\"lon\":151.2093,\"alt\":58.0}\n");
    ::usleep(300000);
  });
  gio::GioSockets sockets;
  GpsdLocation location(sockets, "127.0.0.1:" + std::to_string(gpsd.port()));
  std::vector<std::pair<double, double>> fixes;
  std::optional<std::string> failure;
  auto session = location.start({[&](double lat, double lon) { fixes.emplace_back(lat, lon); },
                                 [&](const std::string& reason) { failure = reason; }});
  ASSERT_TRUE(runGlibUntil([&] { return fixes.size() >= 2; }));
  // Does not block here: the script sends the fixes only after it has set the promise, so two
  // fixes prove that the value is ready.
  const std::string watch = asked.get();
  EXPECT_NE(watch.find("?WATCH={\"enable\":true,\"json\":true};"), std::string::npos) << watch;
  EXPECT_EQ(fixes[0], std::make_pair(39.9, 116.4));
  EXPECT_EQ(fixes[1], std::make_pair(-33.8688, 151.2093));
  // gpsd goes away: the session says so, naming the setting.
  ASSERT_TRUE(runGlibUntil([&] { return failure.has_value(); }));
  EXPECT_NE(failure->find("gpsd_address"), std::string::npos) << *failure;
  // Still two: neither the report with mode 1, nor the sky report, nor the line that is not JSON
  // counted as a fix.
  EXPECT_EQ(fixes.size(), 2u);
}

TEST(GpsdLocationTest, NoGpsdFailsAtOnceAndStoppingReportsNothing) {
  // A port nobody listens on: a peer that was started and stopped.
  std::uint16_t deadPort = 0;
  {
    LoopbackTcpPeer gone([](int) {});
    deadPort = gone.port();
  }
  gio::GioSockets sockets;
  GpsdLocation location(sockets, "127.0.0.1:" + std::to_string(deadPort));
  std::optional<std::string> failure;
  auto session = location.start({nullptr, [&](const std::string& r) { failure = r; }});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(runGlibUntil([&] { return failure.has_value(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_NE(failure->find("CORVANE_GPSD"), std::string::npos) << *failure;

  bool heard = false;
  GpsdLocation unreadable(sockets, "host:abc");
  // The loop does not run between this call and the check, so only a callback made inside start
  // can set the flag.
  auto dead = unreadable.start({nullptr, [&](const std::string&) { heard = true; }});
  EXPECT_TRUE(heard) << "an address that cannot be used fails inside start";

  // A session destroyed while connecting reports nothing afterwards.
  LoopbackTcpPeer silent([](int fd) { readWatch(fd); });
  GpsdLocation quiet(sockets, "127.0.0.1:" + std::to_string(silent.port()));
  bool reported = false;
  auto running = quiet.start(
      {[&](double, double) { reported = true; }, [&](const std::string&) { reported = true; }});
  running.reset();
  // Gives a stray callback 200 ms to show itself; without running the loop the check would prove
  // little.
  runGlibFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace corvane::platform
