#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::testing {

// One request the server received, and what it sent back.
struct HttpExchange {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  int status = 0;
  std::int64_t bodyBytesSent = 0;
};

// What the server answers to one request.
struct ScriptedReply {
  ScriptedReply() = default;
  ScriptedReply(int code, std::string text,
                std::vector<std::pair<std::string, std::string>> fields = {})
      : status(code), body(std::move(text)), headers(std::move(fields)) {}

  int status = 200;
  std::string body;
  // A large body shared between replies instead of `body`, never copied.
  std::shared_ptr<const std::string> sharedBody;
  std::vector<std::pair<std::string, std::string>> headers;
  // False: no Content-Length; the body ends when the connection closes.
  bool sendLength = true;
  // Close the connection after this many body bytes, as a server that dies.
  std::optional<std::size_t> dropAfter;
  // Send this many body bytes, then nothing more until the server stops,
  // as a connection that stalls.
  std::optional<std::size_t> stallAfter;
  // Wait this long after each block of 64 KiB, as a slow but live link.
  std::chrono::milliseconds pauseBetweenBlocks{0};
  // Wait this long before answering.
  std::chrono::milliseconds delay{0};
  // Answer "Range: bytes=N-" with 206 and the rest of the body.
  bool honourRanges = false;
};

// An HTTP/1.1 server on 127.0.0.1 at a free port, on threads of its own so
// that it answers while the test's thread runs the client's main context.
// Each connection carries one request.
class ScriptedHttpServer {
 public:
  using Handler = std::function<ScriptedReply(const HttpExchange&)>;

  ScriptedHttpServer();
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // Answers requests whose path (without query) is `path`; others get 404.
  void on(const std::string& path, Handler handler);
  // Serves a fixed reply at `path`.
  void serve(const std::string& path, ScriptedReply reply);
  std::string url(const std::string& path) const;
  std::vector<HttpExchange> exchanges() const;
  // Closes the listening socket and every open connection.
  void stop();

 private:
  void acceptLoop();
  void serveConnection(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<HttpExchange> exchanges_;
  std::vector<int> openFds_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace corvane::testing
