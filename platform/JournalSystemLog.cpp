#include "platform/JournalSystemLog.h"

#include <syslog.h>

#if defined(CORVANE_HAVE_LIBSYSTEMD)
#include <systemd/sd-journal.h>
#endif

namespace corvane::platform {

void JournalSystemLog::write(const std::string& line) {
  // The line is data, never a format.
#if defined(CORVANE_HAVE_LIBSYSTEMD)
  // Where no journal runs (containers, other init systems) the line goes
  // to syslog instead.
  if (sd_journal_print(LOG_INFO, "%s", line.c_str()) >= 0) {
    return;
  }
#endif
  syslog(LOG_INFO, "%s", line.c_str());
}

}  // namespace corvane::platform
