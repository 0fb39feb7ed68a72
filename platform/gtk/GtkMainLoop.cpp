#include "platform/gtk/GtkMainLoop.h"

#include <glib.h>

namespace corvane::platform::gtk {
namespace {

struct SourceWork {
  std::function<void()> work;
  std::shared_ptr<std::atomic<bool>> alive;
  TimerRepeat repeat;
};

gboolean runSourceWork(gpointer data) {
  auto* item = static_cast<SourceWork*>(data);
  if (!item->alive->load()) {
    return G_SOURCE_REMOVE;
  }
  // The work may cancel its own source; GLib keeps `item` alive until this
  // dispatch returns, so it stays valid while it runs.
  item->work();
  return item->repeat == TimerRepeat::Repeating ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void freeSourceWork(gpointer data) {
  delete static_cast<SourceWork*>(data);
}

// Attaches `source` to the default context with `work` as its callback and
// drops our reference unless the caller keeps it.
void attach(GSource* source, std::function<void()> work,
            const std::shared_ptr<std::atomic<bool>>& alive, TimerRepeat repeat) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runSourceWork, new SourceWork{std::move(work), alive, repeat},
                        freeSourceWork);
  g_source_attach(source, g_main_context_default());
}

}  // namespace

GtkMainLoop::~GtkMainLoop() {
  alive_->store(false);
}

void GtkMainLoop::post(std::function<void()> work) {
  // An idle source rather than g_main_context_invoke: invoke would run the
  // work at once when called on the main thread, and posted work must never
  // run inside its caller.
  GSource* source = g_idle_source_new();
  attach(source, std::move(work), alive_, TimerRepeat::Once);
  g_source_unref(source);
}

TimerHandle GtkMainLoop::addTimer(std::chrono::milliseconds delay, TimerRepeat repeat,
                                  std::function<void()> work) {
  const auto ms = static_cast<guint>(std::max<std::int64_t>(delay.count(), 0));
  GSource* source = g_timeout_source_new(ms);
  attach(source, std::move(work), alive_, repeat);
  // The handle keeps its own reference, so cancelling stays valid after a
  // one-shot timer fired and after this loop is gone: destroying a source
  // that is already destroyed does nothing.
  std::shared_ptr<GSource> kept(source, g_source_unref);
  return TimerHandle([kept] { g_source_destroy(kept.get()); });
}

std::int64_t GtkMainLoop::nowMs() const {
  return g_get_monotonic_time() / 1000;
}

}  // namespace corvane::platform::gtk
