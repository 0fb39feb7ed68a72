#pragma once

namespace corvane::platform {

class Reachability {
 public:
  virtual ~Reachability() = default;
  // True when the default route is reachable without setting up a connection first.
  virtual bool isConnected() const = 0;
};

}  // namespace corvane::platform
