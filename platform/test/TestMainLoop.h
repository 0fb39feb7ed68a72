#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/MainLoop.h"

namespace corvane::platform::test {

// A run loop whose clock only moves when a test says so. Posted work and due
// timers run in a fixed order: posted work first, then timers by due time
// and creation order.
class TestMainLoop final : public MainLoop {
 public:
  TestMainLoop() = default;
  ~TestMainLoop() override;

  void post(std::function<void()> work) override;
  TimerHandle addTimer(std::chrono::milliseconds delay, TimerRepeat repeat,
                       std::function<void()> work) override;
  std::int64_t nowMs() const override { return now_; }

  // Runs posted work until none is left. Returns how many items ran.
  int runPending();
  // Moves the clock forward, running posted work and every timer that falls
  // due on the way, in time order.
  void advance(std::chrono::milliseconds by);
  size_t activeTimerCount() const { return timers_.size(); }

 private:
  struct Timer {
    std::int64_t due;
    std::int64_t interval;
    bool repeating;
    std::function<void()> work;
  };
  // Shared with the cancel functions of handles, which may outlive the loop.
  struct State {
    std::map<std::uint64_t, Timer>* timers = nullptr;
  };

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  std::map<std::uint64_t, Timer> timers_;
  std::shared_ptr<State> state_ = std::make_shared<State>(State{&timers_});
  std::uint64_t nextTimerId_ = 1;
  std::int64_t now_ = 0;
};

}  // namespace corvane::platform::test
