#pragma once

#include <chrono>
#include <functional>

namespace corvane::testing {

// Runs the default GLib main context until `done` holds. False when it did
// not happen within `limit`: a guard against hanging, not a measurement.
bool runGlibUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the default main context for `span`, handling whatever comes.
void runGlibFor(std::chrono::milliseconds span);

}  // namespace corvane::testing
