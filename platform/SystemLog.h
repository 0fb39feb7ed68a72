#pragma once

#include <string>

namespace corvane::platform {

// The system's log (the journal or syslog).
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // Writes one informational line.
  virtual void write(const std::string& line) = 0;
};

}  // namespace corvane::platform
