// TCP echo throughput over the loopback address, side by side in one run:
//  (1) a page's socket: sendData commands through the command channel of a
//      page view on the test platform, the data back as onData events
//      (UTF-8 checks and script escaping included);
//  (2) the platform's GIO connection alone, as the plugin uses it;
//  (3) a plain GIO client: a non-blocking GSocket driven by its own
//      main-loop sources, nothing of the engine.
// Each has an echo server thread of its own. Prints figures;
// it asserts nothing.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gio/GioSockets.h"
#include "plugins/socket/EUExSocketMgr.h"
#include "support/LoopbackPeers.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 1 << 20;  // bytes per send
constexpr int kChunks = 16;         // bytes per round: 16 MiB
constexpr int kRounds = 5;

void runUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!done() && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
}

// A text the page could send: ASCII, so that its escaped form in the
// event lines has the same length.
std::string chunkText() {
  std::string text(kChunk, 'x');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

double megabytesPerSecond(Clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  return static_cast<double>(kChunk) * kChunks / (1 << 20) / seconds;
}

double pageSocketRound(std::uint16_t port, const std::string& chunk) {
  platform::gio::GioSockets sockets;
  testing::PluginHarness harness;
  harness.registerPlugin<EUExSocketMgr>("EUExSocketMgr");
  harness.platform.socketLayer = &sockets;
  harness.call("zodSocketMgr", "createTCPSocket", {"1"});
  harness.call("zodSocketMgr", "setInetAddressAndPort", {"1", "127.0.0.1", std::to_string(port)});
  runUntil([&] {
    for (const std::string& line : harness.takeEvaluated()) {
      if (line.find("cbConnected") != std::string::npos) {
        return true;
      }
    }
    return false;
  });
  const std::string dataStart = "if(zodSocketMgr.onData!=null){zodSocketMgr.onData(1,'";
  size_t received = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kChunks; ++i) {
    harness.call("zodSocketMgr", "sendData", {"1", chunk});
  }
  runUntil([&] {
    for (const std::string& line : harness.takeEvaluated()) {
      if (line.starts_with(dataStart)) {
        received += line.size() - dataStart.size() - 3;
      }
    }
    return received >= kChunk * kChunks;
  });
  return megabytesPerSecond(Clock::now() - start);
}

double platformConnectionRound(std::uint16_t port, const std::string& chunk) {
  platform::gio::GioSockets sockets;
  size_t received = 0;
  bool connected = false;
  platform::TcpEvents events;
  events.onConnected = [&] { connected = true; };
  events.onData = [&](std::string_view bytes) { received += bytes.size(); };
  auto connection = sockets.connectTcp("127.0.0.1", port, std::nullopt, events);
  runUntil([&] { return connected; });
  const auto start = Clock::now();
  for (int i = 0; i < kChunks; ++i) {
    connection->send(chunk);
  }
  runUntil([&] { return received >= kChunk * kChunks; });
  return megabytesPerSecond(Clock::now() - start);
}

// The plain client: what any GIO program would write.
struct PlainClient {
  GSocket* socket = nullptr;
  std::string outgoing;
  size_t written = 0;
  size_t received = 0;
  std::vector<char> buffer = std::vector<char>(64 * 1024);
};

double plainGioRound(std::uint16_t port, const std::string& chunk) {
  GSocketClient* client = g_socket_client_new();
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, "127.0.0.1", port, nullptr, nullptr);
  PlainClient plain;
  plain.socket = g_socket_connection_get_socket(connection);
  g_socket_set_blocking(plain.socket, FALSE);

  const auto start = Clock::now();
  for (int i = 0; i < kChunks; ++i) {
    plain.outgoing += chunk;
  }
  GSource* reader = g_socket_create_source(plain.socket, G_IO_IN, nullptr);
  g_source_set_callback(
      reader, G_SOURCE_FUNC(+[](GSocket* socket, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<PlainClient*>(data);
        const gssize count =
            g_socket_receive(socket, self->buffer.data(), self->buffer.size(), nullptr, nullptr);
        if (count > 0) {
          self->received += static_cast<size_t>(count);
        }
        return G_SOURCE_CONTINUE;
      }),
      &plain, nullptr);
  g_source_attach(reader, nullptr);
  GSource* writer = g_socket_create_source(plain.socket, G_IO_OUT, nullptr);
  g_source_set_callback(
      writer, G_SOURCE_FUNC(+[](GSocket* socket, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<PlainClient*>(data);
        const gssize count = g_socket_send(socket, self->outgoing.data() + self->written,
                                           self->outgoing.size() - self->written, nullptr, nullptr);
        if (count > 0) {
          self->written += static_cast<size_t>(count);
        }
        return self->written < self->outgoing.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      }),
      &plain, nullptr);
  g_source_attach(writer, nullptr);
  runUntil([&] { return plain.received >= kChunk * kChunks; });
  const auto took = Clock::now() - start;

  g_source_destroy(reader);
  g_source_unref(reader);
  g_source_destroy(writer);
  g_source_unref(writer);
  g_object_unref(connection);
  g_object_unref(client);
  return megabytesPerSecond(took);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace corvane

int main() {
  using namespace corvane;
  // An echo server for each client, so that no client waits for the
  // server to finish with the one before.
  testing::LoopbackTcpPeer pagePeer(testing::LoopbackTcpPeer::echo);
  testing::LoopbackTcpPeer connectionPeer(testing::LoopbackTcpPeer::echo);
  testing::LoopbackTcpPeer plainPeer(testing::LoopbackTcpPeer::echo);
  const std::string chunk = chunkText();
  std::vector<double> page;
  std::vector<double> connection;
  std::vector<double> plain;
  // Interleaved, so that a busy moment of the machine touches all three.
  for (int round = 0; round < kRounds; ++round) {
    page.push_back(pageSocketRound(pagePeer.port(), chunk));
    connection.push_back(platformConnectionRound(connectionPeer.port(), chunk));
    plain.push_back(plainGioRound(plainPeer.port(), chunk));
  }
  std::printf("TCP echo over loopback, %d MiB per round, %zu KiB sends, median of %d rounds\n",
              kChunks * static_cast<int>(kChunk >> 20), kChunk >> 10, kRounds);
  std::printf("  page socket (zodSocketMgr, command channel and events): %8.1f MiB/s\n",
              median(page));
  std::printf("  platform GIO connection alone:                           %8.1f MiB/s\n",
              median(connection));
  std::printf("  plain GIO client:                                        %8.1f MiB/s\n",
              median(plain));
  return 0;
}
