#pragma once

#include "platform/SystemLog.h"

namespace corvane::platform {

// The journal through sd_journal_print where the engine was built with
// libsystemd and a journal runs; otherwise syslog. Both name the program.
class JournalSystemLog final : public SystemLog {
 public:
  void write(const std::string& line) override;
};

}  // namespace corvane::platform
