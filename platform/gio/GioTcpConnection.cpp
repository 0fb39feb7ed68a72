#include "platform/gio/GioTcpConnection.h"

#include <string_view>
#include <vector>

#include "platform/gio/GioSource.h"

namespace corvane::platform::gio {
namespace {

// The largest block one read takes from the socket.
constexpr gsize kReadBlock = 64 * 1024;

// The connection's state, shared with the callbacks GLib holds (weakly), so
// that a callback arriving after the owner dropped the connection finds
// nothing, and a connection dropped by its owner inside one of its own
// events stays valid until that event returns.
class TcpState : public std::enable_shared_from_this<TcpState> {
 public:
  explicit TcpState(TcpEvents events) : events_(std::move(events)) {}
  TcpState(const TcpState&) = delete;
  TcpState& operator=(const TcpState&) = delete;
  ~TcpState() { shutdown(); }

  void start(const std::string& host, std::uint16_t port,
             std::optional<std::chrono::seconds> timeout) {
    client_.reset(g_socket_client_new());
    // The address is built from host and port as given: parsing a combined
    // text would read a colon in the host (an IPv6 address) as a port.
    GObjectRef<GSocketConnectable> address(g_network_address_new(host.c_str(), port));
    g_socket_client_connect_async(client_.get(), address.get(), cancellable_.get(), connectDone,
                                  newWeakState(shared_from_this()));
    if (timeout) {
      // The client's own time-out would also end idle reads later on; the
      // limit belongs to the connect only, so it cancels just that.
      const auto ms = static_cast<guint>(std::chrono::milliseconds(*timeout).count());
      GSource* timer = g_timeout_source_new(ms);
      g_source_set_callback(timer, connectTimedOut, newWeakState(shared_from_this()),
                            freeWeakState<TcpState>);
      connectTimer_.attach(timer);
    }
  }

  void send(std::string_view bytes) {
    if (closed_ || bytes.empty()) {
      return;
    }
    outgoing_.append(bytes);
    // Writing happens from the socket's writable source rather than here,
    // so that a write error is reported from the main loop and never from
    // inside the owner's own call.
    if (socket_ != nullptr) {
      watchWritable();
    }
  }

  // Closes everything at once without reporting anything.
  void shutdown() {
    closed_ = true;
    g_cancellable_cancel(cancellable_.get());
    connectTimer_.reset();
    readSource_.reset();
    writeSource_.reset();
    if (socket_ != nullptr) {
      g_socket_close(socket_, nullptr);
      socket_ = nullptr;
    }
    connection_.reset();
    client_.reset();
    outgoing_.clear();
  }

 private:
  static void connectDone(GObject* client, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GSocketConnection* connection =
        g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, &error);
    std::shared_ptr<TcpState> self = lockWeakState<TcpState>(data);
    freeWeakState<TcpState>(data);
    if (!self || self->closed_) {
      if (connection != nullptr) {
        g_object_unref(connection);
      }
      g_clear_error(&error);
      return;
    }
    self->connectTimer_.reset();
    if (connection == nullptr) {
      std::string reason = self->timedOut_ ? "connect timed out" : error->message;
      g_clear_error(&error);
      self->finish(reason);
      return;
    }
    self->connection_.reset(connection);
    self->socket_ = g_socket_connection_get_socket(connection);
    g_socket_set_blocking(self->socket_, FALSE);
    self->watchReadable();
    if (!self->outgoing_.empty()) {
      self->watchWritable();
    }
    if (self->events_.onConnected) {
      self->events_.onConnected();
    }
  }

  static gboolean connectTimedOut(gpointer data) {
    if (std::shared_ptr<TcpState> self = lockWeakState<TcpState>(data)) {
      self->timedOut_ = true;
      g_cancellable_cancel(self->cancellable_.get());
    }
    return G_SOURCE_REMOVE;
  }

  void watchReadable() {
    GSource* source =
        g_socket_create_source(socket_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(readable), newWeakState(shared_from_this()),
                          freeWeakState<TcpState>);
    readSource_.attach(source);
  }

  void watchWritable() {
    if (writeSource_.active()) {
      return;
    }
    GSource* source = g_socket_create_source(socket_, G_IO_OUT, nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(writable), newWeakState(shared_from_this()),
                          freeWeakState<TcpState>);
    writeSource_.attach(source);
  }

  static gboolean readable(GSocket*, GIOCondition, gpointer data) {
    std::shared_ptr<TcpState> self = lockWeakState<TcpState>(data);
    if (!self || self->closed_) {
      return G_SOURCE_REMOVE;
    }
    return self->readBlock();
  }

  gboolean readBlock() {
    readBuffer_.resize(kReadBlock);
    GError* error = nullptr;
    const gssize count =
        g_socket_receive(socket_, readBuffer_.data(), readBuffer_.size(), nullptr, &error);
    if (count < 0) {
      if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
        g_clear_error(&error);
        return G_SOURCE_CONTINUE;
      }
      std::string reason = error->message;
      g_clear_error(&error);
      finish(reason);
      return G_SOURCE_REMOVE;
    }
    if (count == 0) {
      finish("closed by the peer");
      return G_SOURCE_REMOVE;
    }
    if (events_.onData) {
      events_.onData(std::string_view(readBuffer_.data(), static_cast<size_t>(count)));
    }
    return closed_ ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }

  static gboolean writable(GSocket*, GIOCondition, gpointer data) {
    std::shared_ptr<TcpState> self = lockWeakState<TcpState>(data);
    if (!self || self->closed_) {
      return G_SOURCE_REMOVE;
    }
    return self->writeQueued();
  }

  gboolean writeQueued() {
    while (written_ < outgoing_.size()) {
      GError* error = nullptr;
      const gssize count = g_socket_send(socket_, outgoing_.data() + written_,
                                         outgoing_.size() - written_, nullptr, &error);
      if (count < 0) {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
          g_clear_error(&error);
          compactOutgoing();
          return G_SOURCE_CONTINUE;
        }
        std::string reason = error->message;
        g_clear_error(&error);
        finish(reason);
        return G_SOURCE_REMOVE;
      }
      written_ += static_cast<size_t>(count);
    }
    outgoing_.clear();
    written_ = 0;
    // The source is done; forget it so the next send watches again.
    writeSource_.reset();
    return G_SOURCE_REMOVE;
  }

  // Drops what was written from the front of the queue once it is a large
  // share of it, so that a long transfer does not keep every byte it sent.
  void compactOutgoing() {
    if (written_ > 0 && written_ >= outgoing_.size() / 2) {
      outgoing_.erase(0, written_);
      written_ = 0;
    }
  }

  void finish(const std::string& reason) {
    shutdown();
    if (events_.onClosed) {
      // The owner may destroy the connection inside; `this` stays alive
      // through the caller's strong reference.
      auto onClosed = events_.onClosed;
      onClosed(reason);
    }
  }

  TcpEvents events_;
  GObjectRef<GCancellable> cancellable_{g_cancellable_new()};
  GObjectRef<GSocketClient> client_;
  GObjectRef<GSocketConnection> connection_;
  GSocket* socket_ = nullptr;  // owned by connection_
  OwnedSource connectTimer_;
  OwnedSource readSource_;
  OwnedSource writeSource_;
  std::vector<char> readBuffer_;
  std::string outgoing_;
  size_t written_ = 0;
  bool timedOut_ = false;
  bool closed_ = false;
};

class GioTcpConnection final : public TcpConnection {
 public:
  explicit GioTcpConnection(std::shared_ptr<TcpState> state) : state_(std::move(state)) {}
  ~GioTcpConnection() override { state_->shutdown(); }
  void send(std::string_view bytes) override { state_->send(bytes); }

 private:
  std::shared_ptr<TcpState> state_;
};

}  // namespace

std::unique_ptr<TcpConnection> startTcpConnection(const std::string& host, std::uint16_t port,
                                                  std::optional<std::chrono::seconds> timeout,
                                                  TcpEvents events) {
  auto state = std::make_shared<TcpState>(std::move(events));
  state->start(host, port, timeout);
  return std::make_unique<GioTcpConnection>(std::move(state));
}

}  // namespace corvane::platform::gio
