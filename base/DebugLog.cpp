#include "base/DebugLog.h"

#include <syslog.h>

#include <string>

namespace corvane {

void systemLog(std::string_view text) {
  const std::string message(text);
  // The text is passed as an argument, never as the format.
  ::syslog(LOG_NOTICE, "%s", message.c_str());
}

}  // namespace corvane
