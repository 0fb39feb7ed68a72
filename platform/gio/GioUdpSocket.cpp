#include "platform/gio/GioUdpSocket.h"

#include <array>
#include <vector>

#include "platform/gio/GioSource.h"

namespace corvane::platform::gio {
namespace {

// The largest datagram UDP carries over IPv4.
constexpr gsize kLargestDatagram = 65535;

// An IPv4 peer of a dual-stack socket shows as ::ffff:a.b.c.d; pages see
// it as the plain IPv4 address it is.
std::string addressText(GInetAddress* address) {
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6) {
    const guint8* bytes = g_inet_address_to_bytes(address);
    static constexpr std::array<guint8, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                             0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes)) {
      GObjectRef<GInetAddress> v4(g_inet_address_new_from_bytes(bytes + 12, G_SOCKET_FAMILY_IPV4));
      return addressText(v4.get());
    }
  }
  gchar* text = g_inet_address_to_string(address);
  std::string result = text;
  g_free(text);
  return result;
}

// `address` in a form the socket of `family` can send to: an IPv4 address
// becomes its mapped IPv6 form on a dual-stack socket. Null when the
// socket cannot reach it (an IPv6 address from an IPv4-only socket).
GInetAddress* reachableForm(GInetAddress* address, GSocketFamily family) {
  const GSocketFamily own = g_inet_address_get_family(address);
  if (own == family) {
    return G_INET_ADDRESS(g_object_ref(address));
  }
  if (own == G_SOCKET_FAMILY_IPV4 && family == G_SOCKET_FAMILY_IPV6) {
    std::array<guint8, 16> mapped{};
    mapped[10] = 0xFF;
    mapped[11] = 0xFF;
    const guint8* v4 = g_inet_address_to_bytes(address);
    std::copy(v4, v4 + 4, mapped.begin() + 12);
    return g_inet_address_new_from_bytes(mapped.data(), G_SOCKET_FAMILY_IPV6);
  }
  return nullptr;
}

class UdpState : public std::enable_shared_from_this<UdpState> {
 public:
  UdpState(GSocket* socket, std::function<void(const Datagram&)> onDatagram)
      : socket_(socket), onDatagram_(std::move(onDatagram)) {}
  UdpState(const UdpState&) = delete;
  UdpState& operator=(const UdpState&) = delete;
  ~UdpState() { shutdown(); }

  void startReceiving() {
    GSource* source = g_socket_create_source(socket_.get(), G_IO_IN, nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(readable), newWeakState(shared_from_this()),
                          freeWeakState<UdpState>);
    readSource_.attach(source);
  }

  void sendTo(const std::string& host, std::uint16_t port, std::string_view bytes,
              std::function<void(bool)> accepted) {
    if (GObjectRef<GInetAddress> literal{g_inet_address_new_from_string(host.c_str())}) {
      accepted(sendToAddress(literal.get(), port, bytes));
      return;
    }
    // A host name is looked up without blocking the main loop; the datagram
    // goes out, and the answer comes, once the address is known.
    auto* pending =
        new PendingSend{weak_from_this(), port, std::string(bytes), std::move(accepted)};
    g_resolver_lookup_by_name_async(resolver_.get(), host.c_str(), cancellable_.get(), resolved,
                                    pending);
  }

  std::uint16_t localPort() const {
    GObjectRef<GSocketAddress> local(g_socket_get_local_address(socket_.get(), nullptr));
    if (!local || !G_IS_INET_SOCKET_ADDRESS(local.get())) {
      return 0;
    }
    return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local.get()));
  }

  void shutdown() {
    g_cancellable_cancel(cancellable_.get());
    readSource_.reset();
    if (socket_) {
      g_socket_close(socket_.get(), nullptr);
    }
  }

 private:
  struct PendingSend {
    std::weak_ptr<UdpState> state;
    std::uint16_t port;
    std::string bytes;
    std::function<void(bool)> accepted;
  };

  static void resolved(GObject* resolver, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingSend> pending(static_cast<PendingSend*>(data));
    GError* error = nullptr;
    GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(resolver), result, &error);
    g_clear_error(&error);
    std::shared_ptr<UdpState> self = pending->state.lock();
    if (self && !g_cancellable_is_cancelled(self->cancellable_.get())) {
      pending->accepted(self->sendToFirstOf(addresses, pending->port, pending->bytes));
    }
    g_resolver_free_addresses(addresses);
  }

  // A name with IPv4 and IPv6 addresses (localhost, most servers) is sent
  // to its first IPv4 address: a UDP peer has no handshake that would tell
  // which of them listens, and UDP services on names are mostly IPv4.
  bool sendToFirstOf(GList* addresses, std::uint16_t port, std::string_view bytes) {
    for (GSocketFamily family : {G_SOCKET_FAMILY_IPV4, G_SOCKET_FAMILY_IPV6}) {
      for (GList* item = addresses; item != nullptr; item = item->next) {
        auto* address = G_INET_ADDRESS(item->data);
        if (g_inet_address_get_family(address) == family) {
          return sendToAddress(address, port, bytes);
        }
      }
    }
    return false;
  }

  bool sendToAddress(GInetAddress* address, std::uint16_t port, std::string_view bytes) {
    GObjectRef<GInetAddress> target(reachableForm(address, g_socket_get_family(socket_.get())));
    if (!target) {
      return false;
    }
    GObjectRef<GSocketAddress> destination(g_inet_socket_address_new(target.get(), port));
    const gssize count = g_socket_send_to(socket_.get(), destination.get(), bytes.data(),
                                          bytes.size(), nullptr, nullptr);
    return count >= 0;
  }

  static gboolean readable(GSocket*, GIOCondition, gpointer data) {
    std::shared_ptr<UdpState> self = lockWeakState<UdpState>(data);
    if (!self) {
      return G_SOURCE_REMOVE;
    }
    self->receiveOne();
    return self->readSource_.active() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  void receiveOne() {
    buffer_.resize(kLargestDatagram);
    GSocketAddress* sender = nullptr;
    const gssize count = g_socket_receive_from(socket_.get(), &sender, buffer_.data(),
                                               buffer_.size(), nullptr, nullptr);
    GObjectRef<GSocketAddress> from(sender);
    // Receive errors (an ICMP answer to an earlier send, among others) end
    // nothing: the socket keeps receiving.
    if (count < 0 || !from || !G_IS_INET_SOCKET_ADDRESS(from.get())) {
      return;
    }
    auto* inet = G_INET_SOCKET_ADDRESS(from.get());
    const Datagram datagram{addressText(g_inet_socket_address_get_address(inet)),
                            g_inet_socket_address_get_port(inet),
                            std::string_view(buffer_.data(), static_cast<size_t>(count))};
    if (onDatagram_) {
      onDatagram_(datagram);
    }
  }

  GObjectRef<GSocket> socket_;
  std::function<void(const Datagram&)> onDatagram_;
  GObjectRef<GCancellable> cancellable_{g_cancellable_new()};
  GObjectRef<GResolver> resolver_{g_resolver_get_default()};
  OwnedSource readSource_;
  std::vector<char> buffer_;
};

class GioUdpSocket final : public UdpSocket {
 public:
  explicit GioUdpSocket(std::shared_ptr<UdpState> state) : state_(std::move(state)) {}
  ~GioUdpSocket() override { state_->shutdown(); }
  void sendTo(const std::string& host, std::uint16_t port, std::string_view bytes,
              std::function<void(bool)> accepted) override {
    state_->sendTo(host, port, bytes, std::move(accepted));
  }
  std::uint16_t localPort() const override { return state_->localPort(); }

 private:
  std::shared_ptr<UdpState> state_;
};

// A datagram socket bound to `port` on every address of `family`.
GSocket* boundSocket(GSocketFamily family, std::uint16_t port) {
  GSocket* socket = g_socket_new(family, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
  if (socket == nullptr) {
    return nullptr;
  }
  GObjectRef<GInetAddress> any(g_inet_address_new_any(family));
  GObjectRef<GSocketAddress> local(g_inet_socket_address_new(any.get(), port));
  if (!g_socket_bind(socket, local.get(), FALSE, nullptr)) {
    g_object_unref(socket);
    return nullptr;
  }
  return socket;
}

}  // namespace

std::unique_ptr<UdpSocket> openUdpSocket(std::uint16_t localPort, BindFailure onBindFailure,
                                         std::function<void(const Datagram&)> onDatagram) {
  // A dual-stack IPv6 socket (GLib clears IPV6_V6ONLY) reaches IPv4 and
  // IPv6 peers alike; a machine without IPv6 gets an IPv4 one.
  GSocket* socket = nullptr;
  for (GSocketFamily family : {G_SOCKET_FAMILY_IPV6, G_SOCKET_FAMILY_IPV4}) {
    socket = boundSocket(family, localPort);
    if (socket == nullptr && localPort != 0 && onBindFailure == BindFailure::Ignore) {
      socket = boundSocket(family, 0);
    }
    if (socket != nullptr) {
      break;
    }
  }
  if (socket == nullptr) {
    return nullptr;
  }
  g_socket_set_blocking(socket, FALSE);
  g_socket_set_broadcast(socket, TRUE);
  auto state = std::make_shared<UdpState>(socket, std::move(onDatagram));
  state->startReceiving();
  return std::make_unique<GioUdpSocket>(std::move(state));
}

}  // namespace corvane::platform::gio
