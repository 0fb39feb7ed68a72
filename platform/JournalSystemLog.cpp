#include "platform/JournalSystemLog.h"

#include <syslog.h>
#include <unistd.h>

#if defined(CORVANE_HAVE_LIBSYSTEMD)
#include <systemd/sd-journal.h>
#endif

namespace corvane::platform {

#if defined(CORVANE_HAVE_LIBSYSTEMD)
namespace {
constexpr const char* kJournalSocket = "/run/systemd/journal/socket";
}
#endif

void JournalSystemLog::write(const std::string& line) {
  // The line is data, never a format.
#if defined(CORVANE_HAVE_LIBSYSTEMD)
  // Where no journal runs (containers, other init systems) the line goes
  // to syslog instead: the journal's library drops lines silently when its
  // socket is missing.
  if (::access(kJournalSocket, F_OK) == 0 && sd_journal_print(LOG_INFO, "%s", line.c_str()) >= 0) {
    return;
  }
#endif
  syslog(LOG_INFO, "%s", line.c_str());
}

}  // namespace corvane::platform
