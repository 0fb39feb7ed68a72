/*
 * Delivers positions by reading gpsd's newline-separated JSON reports from a TCP connection.
 * start() parses the address and opens a session, which sends the watch command and collects
 * incoming bytes until whole lines can be parsed. A usable report goes to onFix; a closed
 * connection or an overlong line goes to onFailure. Either callback may destroy the session, so
 * the code after each call avoids touching members.
 */
#include "platform/GpsdLocation.h"

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>

namespace corvane::platform {
namespace {

constexpr std::chrono::seconds kConnectTimeout{3};
constexpr std::string_view kWatch = "?WATCH={\"enable\":true,\"json\":true};\n";
// A line longer than this is not gpsd speaking; the session ends.
constexpr size_t kLongestLine = 64 * 1024;

std::string settingHint(const std::string& address) {
  return "no location from gpsd at " + address + " (set gpsd_address or CORVANE_GPSD)";
}

class GpsdSession final : public LocationSession {
 public:
  GpsdSession(Sockets& sockets, const GpsdLocation::Address& address, std::string addressText,
              LocationEvents events)
      : events_(std::move(events)), addressText_(std::move(addressText)) {
    TcpEvents tcp;
    // Nothing waits for the connection: the watch command is handed over as soon as connectTcp()
    // returns.
    tcp.onConnected = [] {};
    tcp.onData = [this](std::string_view bytes) { received(bytes); };
    tcp.onClosed = [this](const std::string& reason) { fail(reason); };
    connection_ = sockets.connectTcp(address.host, address.port, kConnectTimeout, std::move(tcp));
    if (connection_) {
      connection_->send(kWatch);
    }
  }

 private:
  void received(std::string_view bytes) {
    buffer_.append(bytes);
    // Bytes arrive in arbitrary pieces, so an unfinished line stays for the next call. With
    // "A\nB\nC" buffered, A and B are handled, `start` ends at 4 and "C" remains.
    size_t start = 0;
    for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!handleLine(std::string_view(buffer_).substr(start, end - start))) {
        return;  // this session is gone
      }
    }
    buffer_.erase(0, start);
    if (buffer_.size() > kLongestLine) {
      fail("gpsd sent a line too long");
    }
  }

  // False when the owner ended the session from inside its event.
  bool handleLine(std::string_view line) {
    // Text that is not JSON parses to a discarded value, which is no object, so the line is
    // skipped and the session goes on.
    auto report = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!report.is_object() || report.value("class", "") != "TPV" || report.value("mode", 0) < 2) {
      return true;
    }
    const auto lat = report.find("lat");
    const auto lon = report.find("lon");
    if (lat == report.end() || lon == report.end() || !lat->is_number() || !lon->is_number()) {
      return true;
    }
    if (events_.onFix) {
      // The session holds the one strong reference, so the weak one expires exactly when onFix
      // destroyed the session. `line` points into the buffer and is gone by then too.
      std::weak_ptr<int> alive = alive_;
      events_.onFix(lat->get<double>(), lon->get<double>());
      return !alive.expired();
    }
    return true;
  }

  void fail(const std::string& reason) {
    // Moved to a local because the callback may destroy the session that holds it. Clearing the
    // events first keeps a second failure silent.
    auto onFailure = std::move(events_.onFailure);
    events_ = {};
    // The connection reports nothing more; it is released with the session.
    if (onFailure) {
      onFailure(settingHint(addressText_) + ": " + reason);
    }
  }

  LocationEvents events_;
  std::string addressText_;
  std::string buffer_;
  std::unique_ptr<TcpConnection> connection_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A session that could not even start: it has nothing to report.
class DeadSession final : public LocationSession {};

}  // namespace

std::optional<GpsdLocation::Address> GpsdLocation::parseAddress(const std::string& text) {
  Address address;
  std::string portText;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      return std::nullopt;
    }
    // For "[::1]:2948" `close` is 4, the host becomes "::1" and the port text "2948".
    address.host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        return std::nullopt;
      }
      portText = text.substr(close + 2);
    }
  } else {
    const size_t colon = text.rfind(':');
    // Exactly one colon separates host and port; a bare IPv6 address such as "::1" has several and
    // is taken whole as the host.
    if (colon != std::string::npos && text.find(':') == colon) {
      address.host = text.substr(0, colon);
      portText = text.substr(colon + 1);
    } else {
      address.host = text;
    }
  }
  if (address.host.empty()) {
    return std::nullopt;
  }
  // An empty port text, as in "host" or "host:", keeps the default port.
  if (!portText.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // The whole text must be a number from 1 to 65535: "29x" stops early, and "70000" parses but
    // is out of range.
    if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 ||
        value > 65535) {
      return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(value);
  }
  return address;
}

GpsdLocation::GpsdLocation(Sockets& sockets, std::string address)
    : sockets_(sockets), addressText_(std::move(address)) {}

std::unique_ptr<LocationSession> GpsdLocation::start(LocationEvents events) {
  auto address = parseAddress(addressText_);
  if (!address) {
    if (events.onFailure) {
      events.onFailure(settingHint(addressText_) + ": the address cannot be read");
    }
    // The caller gets a session object even here, after the failure was already reported.
    return std::make_unique<DeadSession>();
  }
  return std::make_unique<GpsdSession>(sockets_, *address, addressText_, std::move(events));
}

}  // namespace corvane::platform
