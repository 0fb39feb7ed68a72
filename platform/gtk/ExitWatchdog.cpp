#include "platform/gtk/ExitWatchdog.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace corvane::platform::gtk {

void startExitWatchdog(std::chrono::milliseconds limit, int status) {
  std::thread([limit, status] {
    std::this_thread::sleep_for(limit);
    // Only async-signal-safe calls from here: the main thread may be
    // anywhere, holding any lock.
    static constexpr char kNote[] = "corvane: the engine did not end in time; it ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    std::_Exit(status);
  }).detach();
}

}  // namespace corvane::platform::gtk
