/*
 * Drives the default GLib main context one blocking iteration at a time, testing the condition
 * before the first and after each, so one that already holds dispatches nothing.
 */
#include "support/GlibLoop.h"

#include <glib.h>

namespace corvane::testing {

namespace {

gboolean wake(gpointer) {
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool runGlibUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // A steady tick keeps a blocking iteration from sleeping past the limit.
  const guint tick = g_timeout_add(20, &wake, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool reached = done();
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    reached = done();
  }
  g_source_remove(tick);
  return reached;
}

void runGlibFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  // The doubled limit lets the end time stop the loop, not the guard: 100 ms runs under 200.
  runGlibUntil([&] { return std::chrono::steady_clock::now() >= end; }, span * 2);
}

}  // namespace corvane::testing
