#pragma once

namespace corvane::platform {

// How the network is reached: not at all, through a local (Wi-Fi-like)
// link, or through a cellular one.
enum class NetworkPath { None, Wifi, Cellular };

class Reachability {
 public:
  virtual ~Reachability() = default;
  // True when the default route is reachable without setting up a connection first.
  virtual bool isConnected() const = 0;
  // The link the default route takes; a platform that cannot tell the
  // kinds apart reports every connection as a local link.
  virtual NetworkPath path() const { return isConnected() ? NetworkPath::Wifi : NetworkPath::None; }
};

}  // namespace corvane::platform
