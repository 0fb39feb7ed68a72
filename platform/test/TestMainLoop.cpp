/*
 * Simulates time with a counter that moves only inside advance(). Each round there drains the
 * posted work, picks the earliest timer, sets the clock to its due time and runs it, until nothing
 * is due by the target. post() takes a lock, while the timers and the clock are used without one.
 */
#include "platform/test/TestMainLoop.h"

#include <limits>

namespace corvane::platform::test {

TestMainLoop::~TestMainLoop() {
  state_->timers = nullptr;
}

void TestMainLoop::post(std::function<void()> work) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(work));
}

TimerHandle TestMainLoop::addTimer(std::chrono::milliseconds delay, TimerRepeat repeat,
                                   std::function<void()> work) {
  std::uint64_t id = nextTimerId_++;
  std::int64_t interval = std::max<std::int64_t>(delay.count(), 0);
  timers_[id] = Timer{now_ + interval, interval, repeat == TimerRepeat::Repeating, std::move(work)};
  std::weak_ptr<State> weak = state_;
  return TimerHandle([weak, id] {
    // A handle used after the loop is gone finds no state or a null map, and does nothing.
    if (auto state = weak.lock(); state && state->timers) {
      state->timers->erase(id);
    }
  });
}

int TestMainLoop::runPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers only the removal, so the work can itself call post() without deadlock.
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) {
        return ran;
      }
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
    ++ran;
  }
}

void TestMainLoop::advance(std::chrono::milliseconds by) {
  const std::int64_t target = now_ + by.count();
  for (;;) {
    runPending();
    std::uint64_t nextId = 0;
    std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, timer] : timers_) {
      // Strict comparison lets the lowest id, the oldest timer, win a tie. Id 0 is never issued
      // and means none found.
      if (timer.due < nextDue) {
        nextDue = timer.due;
        nextId = id;
      }
    }
    if (nextId == 0 || nextDue > target) {
      break;
    }
    now_ = std::max(now_, nextDue);
    auto it = timers_.find(nextId);
    // Copy the work: the timer may cancel itself (erasing the entry) while it runs.
    auto work = it->second.work;
    if (it->second.repeating) {
      // Steps at least 1 ms, or a zero interval would keep advance() from ending: advance(3) from
      // 0 runs such a timer at 0, 1, 2 and 3.
      it->second.due = now_ + std::max<std::int64_t>(it->second.interval, 1);
    } else {
      timers_.erase(it);
    }
    work();
  }
  now_ = target;
  runPending();
}

}  // namespace corvane::platform::test
