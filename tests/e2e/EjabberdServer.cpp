/*
 * Runs a throwaway ejabberd for tests through the ejabberdctl command, and talks to it with a
 * small blocking XMPP client. The server's constructor makes a temporary folder, writes both
 * configuration files into it and starts the node; the destructor stops the node before it deletes
 * the folder. On the client, logIn has to come first because it opens the socket. After that
 * readMore alone receives bytes and turns them into stanzas in queue_, which waitFor drains. Once
 * closed_ is set, nothing more is read.
 */
#include "EjabberdServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>

#include "plugins/jabber/JabberStanzas.h"
#include "plugins/jabber/JabberText.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back. The
// socket is closed again so that ejabberd can bind the port itself. Returns 0 when either call
// fails.
std::uint16_t freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace

EjabberdServer::EjabberdServer() {
  std::string pattern = (fs::temp_directory_path() / "corvane-xmpp-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. On failure
  // folder_ stays empty, which tells the destructor that there is nothing to delete.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "no folder for ejabberd\n";
    return;
  }
  folder_ = pattern;
  std::error_code ec;
  fs::create_directories(folder_ / "spool", ec);
  fs::create_directories(folder_ / "logs", ec);
  port_ = freeLoopbackPort();
  // The process id keeps test programs that run at the same time from claiming the same Erlang
  // node name.
  node_ = "corvane" + std::to_string(::getpid()) + "@localhost";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before ejabberdctl reads it.
  std::ofstream(folder_ / "ejabberd.yml")
      << "hosts: [\"" << host_ << "\"]\n"
      << "loglevel: warning\n"
         "certfiles: []\n"
         "listen:\n"
         "  - port: "
      << port_
      << "\n"
         "    ip: \"127.0.0.1\"\n"
         "    module: ejabberd_c2s\n"
         "    starttls_required: false\n"
         "    max_stanza_size: 262144\n"
         "    shaper: none\n"
         "    access: c2s\n"
         "auth_method: internal\n"
         "auth_password_format: plain\n"
         "acl: { local: { user_regexp: \"\" } }\n"
         "access_rules: { local: { allow: local }, c2s: { allow: all } }\n"
         "modules:\n"
         "  mod_legacy_auth: {}\n"
         "  mod_roster: {}\n"
         "  mod_disco: {}\n"
         "  mod_ping: {}\n"
         "  mod_offline: {}\n";
  std::ofstream(folder_ / "ejabberdctl.cfg")
      << "ERL_OPTIONS=\"-env ERL_CRASH_DUMP_BYTES 0\"\n"
      << "EJABBERD_CONFIG_PATH=" << (folder_ / "ejabberd.yml").string() << "\n"
      << "EJABBERD_PID_PATH=" << (folder_ / "ejabberd.pid").string() << "\n";
  // ejabberdctl runs the node as the ejabberd user, which must own it all.
  const std::string chown = "chown -R ejabberd:ejabberd '" + folder_.string() + "'";
  // "start" only launches the node in the background; "started" then waits until it is up, so
  // accounts can be registered once the constructor returns.
  if (std::system(chown.c_str()) != 0 || !ctl("start") || !ctl("started")) {
    std::cerr << "ejabberd did not start; see " << (folder_ / "logs").string() << "\n";
    return;
  }
  started_ = true;
}

EjabberdServer::~EjabberdServer() {
  if (started_) {
    // "stop" only asks the node to end, and "stopped" waits until it has, so the folder is not
    // deleted under a running server.
    ctl("stop");
    ctl("stopped");
  }
  std::error_code ec;
  if (!folder_.empty()) {
    fs::remove_all(folder_, ec);
  }
}

// Every call names the private configuration, spool, logs and node, so the command reaches this
// server and not one installed on the machine. Output is dropped; only exit status 0 counts as
// success.
bool EjabberdServer::ctl(const std::string& arguments) const {
  const std::string command =
      "ejabberdctl --ctl-config '" + (folder_ / "ejabberdctl.cfg").string() + "' --spool '" +
      (folder_ / "spool").string() + "' --logs '" + (folder_ / "logs").string() + "' --node " +
      node_ + " " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool EjabberdServer::registerUser(const std::string& name, const std::string& password) {
  return ctl("register " + name + " " + host_ + " " + password);
}

XmppTestClient::~XmppTestClient() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// True means that some bytes arrived, not that a stanza is complete, so callers loop and test
// their own condition.
bool XmppTestClient::readMore(std::chrono::steady_clock::time_point deadline) {
  if (closed_ || fd_ < 0) {
    return false;
  }
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      // A time-out or an interrupting signal leads back to the top, where the time left is worked
      // out anew and ends the loop once it is used up.
      continue;
    }
    char chunk[16384];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    auto result = reader_.feed(std::string_view(chunk, static_cast<size_t>(got)));
    for (auto& event : result.events) {
      if (event.kind == jabber::StreamEvent::Kind::Open) {
        streamId = event.element.attribute("id");
      } else if (event.kind == jabber::StreamEvent::Kind::Stanza) {
        queue_.push_back(std::move(event.element));
      } else {
        closed_ = true;
      }
    }
    if (!result.wellFormed) {
      closed_ = true;
    }
    // True even if this chunk ended the stream: with two stanzas and the closing tag in one chunk,
    // waitFor still gets both from the queue, and only the next readMore returns false.
    return true;
  }
}

void XmppTestClient::send(const std::string& bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the server into an error return instead of a SIGPIPE that would end the test
    // program.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<size_t>(n);
  }
}

bool XmppTestClient::logIn(std::uint16_t port, const std::string& host, const std::string& name,
                           const std::string& password, const std::string& resource) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  send(jabber::stanza::streamHeader(host));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The digest below is made from the stream id, so the log-in cannot go on until the server's
  // stream header has been read.
  while (streamId.empty()) {
    if (!readMore(deadline)) {
      return false;
    }
  }
  const auto isResult = [](const std::string& id) {
    // `id` is captured by value because the returned matcher outlives the outer call's parameter.
    return [id](const jabber::XmlElement& e) { return e.name == "iq" && e.attribute("id") == id; };
  };
  send("<iq type='get' id='a1'><query xmlns='jabber:iq:auth'><username>" + name +
       "</username></query></iq>");
  if (auto answer = waitFor(isResult("a1")); !answer || answer->attribute("type") != "result") {
    return false;
  }
  send("<iq type='set' id='a2'><query xmlns='jabber:iq:auth'><username>" + name +
       "</username><digest>" + jabber::loginDigest(streamId, password) + "</digest><resource>" +
       resource + "</resource></query></iq>");
  if (auto answer = waitFor(isResult("a2")); !answer || answer->attribute("type") != "result") {
    return false;
  }
  send("<presence/>");
  return true;
}

void XmppTestClient::close() {
  send("</stream:stream>");
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_WR);
    // After the half-close the server can still send its last stanzas. They are read for up to two
    // seconds into queue_, where waitFor still finds them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (readMore(deadline)) {
    }
    ::close(fd_);
    // Keeps the destructor from closing the descriptor a second time, and makes later send and
    // readMore calls do nothing.
    fd_ = -1;
  }
}

std::optional<std::string> XmppTestClient::bodyFrom(const jabber::XmlElement& stanza,
                                                    const std::string& from) {
  if (stanza.name != "message" || stanza.attribute("from") != from) {
    return std::nullopt;
  }
  const jabber::XmlElement* body = stanza.child("body");
  if (body == nullptr) {
    return std::nullopt;
  }
  return body->text;
}

}  // namespace corvane::e2e
