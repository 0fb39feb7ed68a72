#pragma once

#include <atomic>
#include <memory>

#include "platform/MainLoop.h"

namespace corvane::platform::gtk {

// The engine's run loop on GLib's default main context, which GTK and
// WebKit dispatch on as well.
class GtkMainLoop final : public MainLoop {
 public:
  GtkMainLoop() = default;
  ~GtkMainLoop() override;
  GtkMainLoop(const GtkMainLoop&) = delete;
  GtkMainLoop& operator=(const GtkMainLoop&) = delete;

  void post(std::function<void()> work) override;
  TimerHandle addTimer(std::chrono::milliseconds delay, TimerRepeat repeat,
                       std::function<void()> work) override;
  std::int64_t nowMs() const override;

 private:
  // Shared with every source this loop attached. Work still queued when the
  // loop goes away is dropped instead of running against a dead engine.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace corvane::platform::gtk
