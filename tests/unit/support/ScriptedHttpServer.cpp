/*
 * Runs a small HTTP server on the IPv4 loopback address that answers requests from handlers
 * registered by path and records each exchange it answers. One thread accepts connections, and
 * each connection it keeps gets a thread that reads one request, asks the handler, sends the reply
 * with the delays, stalls or early end it calls for, and closes. Handlers, exchanges, open
 * descriptors and connection threads are shared under one mutex. The waiting loops poll a stop
 * flag, so that stopping can join the threads.
 */
#include "support/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace corvane::testing {

namespace {

// A send may take only part of the data, so the loop goes on from where it ended. MSG_NOSIGNAL
// turns a connection closed by the client into an error return instead of a SIGPIPE that would end
// the test program.
bool sendAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    data += sent;
    length -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::string lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Status";
  }
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The port stays 0, so the system picks a free one, and getsockname reads it back for url().
  // Listening starts before the constructor returns, so a client can connect at once.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listenFd_, 256);
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  stop();
}

void ScriptedHttpServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[path] = std::move(handler);
}

void ScriptedHttpServer::serve(const std::string& path, ScriptedReply reply) {
  on(path, [reply](const HttpExchange&) { return reply; });
}

std::string ScriptedHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpExchange> ScriptedHttpServer::exchanges() const {
  // The caller gets a copy, which it can read while connection threads go on recording.
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void ScriptedHttpServer::stop() {
  // Only the first call does the work; the destructor after an explicit stop returns here.
  if (stopping_.exchange(true)) {
    return;
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptor_.joinable())
    acceptor_.join();
  ::close(listenFd_);
  // The acceptor has ended by now, so no thread can be added. The threads are moved out and joined
  // without the lock, because a connection thread takes the same mutex to finish and would
  // otherwise deadlock with this one.
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    for (int fd : openFds_)
      ::shutdown(fd, SHUT_RDWR);
    connections = std::move(connections_);
  }
  for (auto& thread : connections)
    thread.join();
}

void ScriptedHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The timeout bounds how long the loop goes without looking at the stop flag.
    if (::poll(&waiting, 1, 100) <= 0)
      continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      break;
    }
    openFds_.push_back(fd);
    connections_.emplace_back([this, fd] { serveConnection(fd); });
  }
}

void ScriptedHttpServer::serveConnection(int fd) {
  std::string data;
  char buffer[64 * 1024];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      ::close(fd);
      return;
    }
    data.append(buffer, static_cast<size_t>(got));
  }
  HttpExchange exchange;
  const std::string head = data.substr(0, headEnd);
  // Skips the blank line's four bytes; what is left is the start of the body, received along with
  // the head.
  data.erase(0, headEnd + 4);
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t space1 = requestLine.find(' ');
  const size_t space2 = requestLine.find(' ', space1 + 1);
  exchange.method = requestLine.substr(0, space1);
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4, the query included.
  exchange.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    size_t valueStart = colon + 1;
    while (valueStart < line.size() && line[valueStart] == ' ')
      ++valueStart;
    // Names are stored in lower case so that the lookups below match any spelling. A repeated
    // header replaces the earlier value.
    exchange.headers[lower(line.substr(0, colon))] = line.substr(valueStart);
  }
  // A client that sends Expect may hold back its body until it sees this interim answer.
  if (exchange.headers.count("expect") != 0) {
    sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
  }
  const size_t bodyLength = exchange.headers.count("content-length") != 0
                                ? std::stoul(exchange.headers["content-length"])
                                : 0;
  while (data.size() < bodyLength) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
      break;
    data.append(buffer, static_cast<size_t>(got));
  }
  exchange.body = data;

  // The handler is copied out and runs without the lock, so it may take its time or call on() and
  // exchanges() itself. The lookup uses the path without its query.
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(exchange.target.substr(0, exchange.target.find('?')));
    if (it != handlers_.end())
      handler = it->second;
  }
  ScriptedReply reply = handler ? handler(exchange) : ScriptedReply(404, "not here");
  const auto waitUntil = std::chrono::steady_clock::now() + reply.delay;
  while (!stopping_ && std::chrono::steady_clock::now() < waitUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // A view into the reply, which lives to the end of this function, so a large shared body is not
  // copied.
  std::string_view body = reply.sharedBody ? std::string_view(*reply.sharedBody) : reply.body;
  int status = reply.status;
  std::string extra;
  auto range = exchange.headers.find("range");
  if (reply.honourRanges && range != exchange.headers.end() &&
      range->second.starts_with("bytes=")) {
    const size_t from = std::stoul(range->second.substr(6));
    if (from >= body.size()) {
      status = 416;
      extra = "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n";
      body = {};
    } else {
      status = 206;
      // The last position is inclusive: "bytes=100-" on a 1000-byte body gives "bytes
      // 100-999/1000" and sends 900 bytes.
      extra = "Content-Range: bytes " + std::to_string(from) + "-" +
              std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
      body = body.substr(from);
    }
  }
  std::string responseHead =
      "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\nConnection: close\r\n";
  if (reply.sendLength) {
    responseHead += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  for (const auto& [name, value] : reply.headers) {
    responseHead += name + ": " + value + "\r\n";
  }
  responseHead += extra + "\r\n";
  exchange.status = status;
  size_t index;
  {
    // Recorded before the first byte of the reply goes out, so a client that has its answer finds
    // the exchange listed. The index is kept rather than a reference, as another thread's
    // push_back may move the elements.
    std::lock_guard lock(mutex_);
    index = exchanges_.size();
    exchanges_.push_back(std::move(exchange));
  }
  // The head has already announced the full length if it was asked to. With dropAfter at 100 of
  // 1000 bytes, the client gets 100 and then sees the connection end early.
  const size_t toSend = std::min(body.size(), reply.dropAfter.value_or(body.size()));
  if (sendAll(fd, responseHead.data(), responseHead.size())) {
    size_t offset = 0;
    while (offset < toSend && !stopping_) {
      size_t block = std::min<size_t>(64 * 1024, toSend - offset);
      if (reply.stallAfter && offset < *reply.stallAfter) {
        // Cuts the block so that sending halts exactly at the stall point: with stallAfter at
        // 100000 the blocks are 65536 and 34464 bytes.
        block = std::min(block, *reply.stallAfter - offset);
      }
      // Counted before the bytes go out, so that a client holding them sees
      // the count already.
      {
        std::lock_guard lock(mutex_);
        exchanges_[index].bodyBytesSent += static_cast<std::int64_t>(block);
      }
      if (!sendAll(fd, body.data() + offset, block))
        break;
      offset += block;
      const auto resume = std::chrono::steady_clock::now() + reply.pauseBetweenBlocks;
      while (!stopping_ && offset < toSend && std::chrono::steady_clock::now() < resume) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (reply.stallAfter && offset >= *reply.stallAfter) {
        // Holds the connection open and silent until the server stops.
        while (!stopping_)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  ::shutdown(fd, SHUT_WR);
  // Read what is left so that the close does not reset the connection
  // before the client has read the answer.
  pollfd waiting{fd, POLLIN, 0};
  while (::poll(&waiting, 1, 200) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  {
    // The descriptor leaves the list before it is closed, as the system may give its number to
    // another file that stop() would then shut down.
    std::lock_guard lock(mutex_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
  }
  ::close(fd);
}

}  // namespace corvane::testing
