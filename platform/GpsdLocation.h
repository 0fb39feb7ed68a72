#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/LocationService.h"
#include "platform/Sockets.h"

namespace corvane::platform {

// Positions from gpsd through its JSON protocol over TCP: each session is
// its own connection that asks gpsd to "?WATCH" and reports every "TPV"
// report with a 2D or 3D fix.
class GpsdLocation final : public LocationService {
 public:
  struct Address {
    std::string host;
    std::uint16_t port = 2947;
  };
  // "host", "host:port" or "[IPv6]:port"; absent when it cannot be read.
  static std::optional<Address> parseAddress(const std::string& text);

  // `address` as the setting gave it; `sockets` is borrowed.
  GpsdLocation(Sockets& sockets, std::string address);

  std::unique_ptr<LocationSession> start(LocationEvents events) override;

 private:
  Sockets& sockets_;
  std::string addressText_;
};

}  // namespace corvane::platform
