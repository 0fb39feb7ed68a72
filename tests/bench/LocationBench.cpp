// Location fix to page event latency through gpsd, side by side in one run:
//  (1) a page's zodLocation: gpsd's report read by the platform's gpsd
//      session, handed to the plugin and evaluated as the onChange line in
//      a page view on the test platform;
//  (2) a plain gpsd client: a GIO socket connection that asks gpsd to watch
//      and reads its JSON lines, nothing of the engine.
// A real gpsd (-N -n) is started on free ports and fed one NMEA fix over UDP
// at a time; each fix has its own latitude, so both consumers can tell when
// they have seen it. Prints figures; asserts nothing.
#include <arpa/inet.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/GpsdLocation.h"
#include "platform/gio/GioSockets.h"
#include "plugins/location/EUExLocation.h"
#include "support/PluginHarness.h"

// Sends gpsd numbered positions and times two readers until each has seen the same number. The
// index of a fix is carried in its latitude, which is how a report is matched to its sending time.
// Both readers are polled from one loop that also turns the GLib main context, and each stamps its
// first sighting in a slot of its own. gpsd has to be up before the readers connect, and both
// connect before the first fix goes out. Slots still empty at the end are left out of the figures.
extern char** environ;

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFixes = 200;

// Binds to port 0, so the kernel picks an unused port, and reads the choice back with getsockname.
// The type matters because TCP and UDP ports are separate sets.
std::uint16_t freePort(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Frames a sentence body for NMEA. The checksum is the XOR of the characters between the dollar
// sign and the star, written as two upper-case hex digits.
std::string nmea(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) {
    sum ^= static_cast<unsigned char>(c);
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// The fix number `i`: latitude 39° plus i thousandths of a minute.
std::string fixSentences(int i) {
  char minutes[32];
  // Each index adds 0.01 minute: i = 5 gives 10.0500 and the latitude field 3910.0500, and the
  // last one, i = 199, gives 11.9900.
  std::snprintf(minutes, sizeof minutes, "%07.4f", 10.0 + i * 0.01);
  const std::string lat = std::string("39") + minutes;
  char time[16];
  std::snprintf(time, sizeof time, "12%02d%02d.00", (i / 60) % 60, i % 60);
  return nmea("GPRMC," + std::string(time) + ",A," + lat + ",N,11624.000,E,0.0,0.0,171226,,,A") +
         nmea("GPGGA," + std::string(time) + "," + lat + ",N,11624.000,E,1,08,1.0,50.0,M,0.0,M,,");
}

// Which fix a latitude belongs to.
int fixOf(double latitude) {
  // Undoes fixSentences: 3910.0500 comes back as 39.1675 degrees, whose fraction is 10.05 minutes,
  // hence 5. Adding 0.5 before the cast rounds to the nearest index. Other latitudes can give an
  // index outside the slots, so callers check the range.
  return static_cast<int>(((latitude - 39.0) * 60.0 - 10.0) / 0.01 + 0.5);
}

void runFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(100);
  }
}

// Calls done before each turn of the main context, so the reading that run() puts inside it
// happens on every pass. The sleep limits how finely an arrival can be timed.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) {
      return false;
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(50);
  }
  return true;
}

void printFigures(const char* name, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-34s no fixes arrived\n", name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    // Truncates to a sample that was really measured: with 200 values the median is index 99 and
    // p90 is index 179.
    return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  std::printf("%-34s n=%3zu  median %.3f ms  p90 %.3f ms  max %.3f ms\n", name, ms.size(), at(0.5),
              at(0.9), ms.back());
}

int run() {
  const std::uint16_t gpsdPort = freePort(SOCK_STREAM);
  const std::uint16_t nmeaPort = freePort(SOCK_DGRAM);
  const std::string port = std::to_string(gpsdPort);
  const std::string source = "udp://127.0.0.1:" + std::to_string(nmeaPort);
  // -N keeps gpsd in the foreground, so the spawned pid is the daemon itself and can be signalled
  // and reaped; -n makes it read the source without waiting for a client.
  std::vector<char*> argv = {const_cast<char*>("gpsd"),
                             const_cast<char*>("-N"),
                             const_cast<char*>("-n"),
                             const_cast<char*>("-S"),
                             const_cast<char*>(port.c_str()),
                             const_cast<char*>(source.c_str()),
                             nullptr};
  pid_t gpsd = -1;
  if (posix_spawnp(&gpsd, "gpsd", nullptr, nullptr, argv.data(), environ) != 0) {
    std::printf("gpsd cannot be started (install the gpsd package)\n");
    return 1;
  }
  const int feed = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(nmeaPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto send = [&](int i) {
    const std::string text = fixSentences(i);
    ::sendto(feed, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  };
  runFor(std::chrono::milliseconds(500));

  std::vector<std::optional<Clock::time_point>> sent(kFixes), page(kFixes), plain(kFixes);

  // (1) The page.
  platform::gio::GioSockets sockets;
  platform::GpsdLocation location(sockets, "127.0.0.1:" + port);
  testing::PluginHarness harness;
  harness.registerPlugin<EUExLocation>("EUExLocation");
  // location is declared before harness and so is destroyed after it, which keeps this pointer
  // valid for the harness's whole life.
  harness.platform.locationService = &location;
  harness.call("zodLocation", "openLocation");
  const std::string prefix = "if(zodLocation.onChange!=null){zodLocation.onChange(";
  auto readPage = [&] {
    for (const std::string& line : harness.takeEvaluated()) {
      if (line.starts_with(prefix)) {
        const int i = fixOf(std::stod(line.substr(prefix.size())));
        // The first sighting counts; a repeat of the same position must not move the time.
        if (i >= 0 && i < kFixes && !page[i]) {
          page[i] = Clock::now();
        }
      }
    }
  };

  // (2) The plain client.
  GError* error = nullptr;
  GSocketClient* client = g_socket_client_new();
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, "127.0.0.1", gpsdPort, nullptr, &error);
  if (connection == nullptr) {
    std::printf("gpsd does not answer: %s\n", error != nullptr ? error->message : "?");
    kill(gpsd, SIGTERM);
    waitpid(gpsd, nullptr, 0);
    return 1;
  }
  GSocket* plainSocket = g_socket_connection_get_socket(connection);
  // A blocking receive would hold up the page's side too. This way readPlain drains what has
  // arrived and stops at the first result of 0 or less.
  g_socket_set_blocking(plainSocket, FALSE);
  const char* watch = "?WATCH={\"enable\":true,\"json\":true};\n";
  g_socket_send(plainSocket, watch, std::strlen(watch), nullptr, nullptr);
  std::string plainBuffer;
  auto readPlain = [&] {
    char buffer[8192];
    for (;;) {
      const gssize n = g_socket_receive(plainSocket, buffer, sizeof buffer, nullptr, nullptr);
      if (n <= 0) {
        break;
      }
      plainBuffer.append(buffer, static_cast<size_t>(n));
    }
    // TCP may cut a report anywhere, so an unfinished line stays in the buffer until its newline
    // arrives.
    for (size_t end; (end = plainBuffer.find('\n')) != std::string::npos;
         plainBuffer.erase(0, end + 1)) {
      const std::string lineText = plainBuffer.substr(0, end);
      const auto at = lineText.find("\"lat\":");
      if (lineText.find("\"class\":\"TPV\"") != std::string::npos && at != std::string::npos) {
        const int i = fixOf(std::stod(lineText.substr(at + 6)));
        if (i >= 0 && i < kFixes && !plain[i]) {
          plain[i] = Clock::now();
        }
      }
    }
  };

  runFor(std::chrono::milliseconds(300));
  for (int i = 0; i < kFixes; ++i) {
    sent[i] = Clock::now();
    send(i);
    // The result is not needed: after a second without both sightings the next fix goes out, and
    // the missing slot stays empty unless a later pass still fills it.
    runUntil(
        [&] {
          readPage();
          readPlain();
          return page[i].has_value() && plain[i].has_value();
        },
        std::chrono::milliseconds(1000));
  }

  std::vector<double> pageMs, plainMs;
  for (int i = 0; i < kFixes; ++i) {
    auto ms = [&](const std::optional<Clock::time_point>& at) {
      return std::chrono::duration<double, std::milli>(*at - *sent[i]).count();
    };
    if (page[i]) {
      pageMs.push_back(ms(page[i]));
    }
    if (plain[i]) {
      plainMs.push_back(ms(plain[i]));
    }
  }
  std::printf("Location fix (NMEA datagram to gpsd) to report, %d fixes, one at a time:\n", kFixes);
  printFigures("page onChange line (zodLocation)", pageMs);
  printFigures("plain gpsd client (GIO socket)", plainMs);

  // The socket belongs to the connection and is released with it, so plainSocket gets no unref.
  g_object_unref(connection);
  g_object_unref(client);
  ::close(feed);
  kill(gpsd, SIGTERM);
  waitpid(gpsd, nullptr, 0);
  return 0;
}

}  // namespace
}  // namespace corvane

int main() {
  return corvane::run();
}
