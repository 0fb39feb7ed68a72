#pragma once

#include <chrono>

namespace corvane::platform::gtk {

// Ends the process with `status` once `limit` has passed, unless it has
// ended by itself before. Started when the engine is told to end: whatever
// the run loop still has queued, and however a page's handlers or the
// tear-down of thousands of views behave, the engine is gone in time. The
// settings are written before this starts waiting (CorvaneDelegate's
// willTerminate), so nothing the next start needs is lost.
void startExitWatchdog(std::chrono::milliseconds limit, int status);

}  // namespace corvane::platform::gtk
