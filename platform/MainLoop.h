#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane::platform {

// Cancels its timer when destroyed or reset. Move-only.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  TimerHandle(TimerHandle&& other) noexcept : cancel_(std::move(other.cancel_)) {
    other.cancel_ = nullptr;
  }
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::move(other.cancel_);
      other.cancel_ = nullptr;
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { reset(); }

  void reset() {
    if (cancel_) {
      auto cancel = std::move(cancel_);
      cancel_ = nullptr;
      cancel();
    }
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

enum class TimerRepeat { Once, Repeating };

// The engine's run loop. All engine work runs on it; other threads hand their
// results over with post().
class MainLoop {
 public:
  virtual ~MainLoop() = default;

  // Runs `work` on the main context soon. Safe to call from any thread.
  virtual void post(std::function<void()> work) = 0;
  // Runs `work` after `delay` (and every `delay` when repeating) until the
  // handle is reset or destroyed. Main context only.
  virtual TimerHandle addTimer(std::chrono::milliseconds delay, TimerRepeat repeat,
                               std::function<void()> work) = 0;
  // Milliseconds of a monotonic clock; tests control it.
  virtual std::int64_t nowMs() const = 0;
};

}  // namespace corvane::platform
