#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugins/jabber/StanzaReader.h"

namespace corvane::e2e {

// A private ejabberd for one test program: its own folder, configuration,
// node name and port on 127.0.0.1, for the host "localhost", with legacy
// log-in and plain stored passwords. Stopped and removed when destroyed.
class EjabberdServer {
 public:
  EjabberdServer();
  ~EjabberdServer();
  EjabberdServer(const EjabberdServer&) = delete;
  EjabberdServer& operator=(const EjabberdServer&) = delete;

  // False (with the reason on standard error) when the server did not come up.
  bool started() const { return started_; }
  std::uint16_t port() const { return port_; }
  const std::string& host() const { return host_; }
  bool registerUser(const std::string& name, const std::string& password);

 private:
  bool ctl(const std::string& arguments) const;

  std::filesystem::path folder_;
  std::string node_;
  std::string host_ = "localhost";
  std::uint16_t port_ = 0;
  bool started_ = false;
};

// A plain XMPP client over a blocking socket, for the far end of a test:
// it runs on a thread of its own while the engine's page runs on the main
// loop. Every wait gives up after `limit`.
class XmppTestClient {
 public:
  XmppTestClient() = default;
  ~XmppTestClient();
  XmppTestClient(const XmppTestClient&) = delete;
  XmppTestClient& operator=(const XmppTestClient&) = delete;

  // Connects, logs in with the legacy digest under `resource` and sends
  // presence. False when any step fails.
  bool logIn(std::uint16_t port, const std::string& host, const std::string& name,
             const std::string& password, const std::string& resource = "qmtr");
  void send(const std::string& bytes);
  // The next stanza for which `match` holds (others are skipped); absent
  // on a time-out or the stream's end.
  template <class Match>
  std::optional<jabber::XmlElement> waitFor(Match match,
                                            std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (!queue_.empty()) {
        jabber::XmlElement next = std::move(queue_.front());
        queue_.erase(queue_.begin());
        if (match(next)) {
          return next;
        }
      }
      if (!readMore(deadline)) {
        return std::nullopt;
      }
    }
  }
  // Ends the stream and the connection.
  void close();
  // A message body from `from` (full address), if that is what `stanza` is.
  static std::optional<std::string> bodyFrom(const jabber::XmlElement& stanza,
                                             const std::string& from);

  std::string streamId;

 private:
  bool readMore(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  jabber::StanzaReader reader_;
  std::vector<jabber::XmlElement> queue_;
  bool closed_ = false;
};

}  // namespace corvane::e2e
