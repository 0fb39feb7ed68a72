/*
 * Checks that GtkMainLoop runs posted work and timers from the main context, and that cancelled
 * timers and a destroyed loop's work stay silent. Callbacks change local variables by reference,
 * and runUntil waits for a condition on them. Where something must not happen, a later one-shot
 * timer marks the end of the wait before the counts are compared.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "platform/gtk/GtkMainLoop.h"

namespace corvane::e2e {
namespace {

using namespace std::chrono_literals;
using platform::TimerHandle;
using platform::TimerRepeat;

TEST(GtkMainLoop, PostedWorkRunsLaterOnTheMainContextInOrder) {
  platform::gtk::GtkMainLoop loop;
  std::vector<int> ran;
  loop.post([&] { ran.push_back(1); });
  loop.post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());  // never inside the caller
  ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(GtkMainLoop, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
  platform::gtk::GtkMainLoop loop;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      // The index is captured by copy because the loop variable has moved on by the time the work
      // runs.
      loop.post([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  // Joining first means all 100 posts are made before the wait begins.
  worker.join();
  ASSERT_TRUE(runUntil([&] { return ran.size() == 100; }));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(ran[i], i);
    EXPECT_EQ(threads[i], mainThread);
  }
}

TEST(GtkMainLoop, TimersFireAndCanBeCancelled) {
  platform::gtk::GtkMainLoop loop;
  int once = 0;
  int repeating = 0;
  int cancelled = 0;
  bool last = false;
  TimerHandle onceHandle = loop.addTimer(5ms, TimerRepeat::Once, [&] { ++once; });
  TimerHandle repeatHandle = loop.addTimer(1ms, TimerRepeat::Repeating, [&] { ++repeating; });
  TimerHandle cancelledHandle = loop.addTimer(10ms, TimerRepeat::Once, [&] { ++cancelled; });
  cancelledHandle.reset();
  EXPECT_FALSE(cancelledHandle.active());

  // The repeating timer may tick more than three times before the one-shot fires, so only a lower
  // bound holds for it.
  ASSERT_TRUE(runUntil([&] { return once == 1 && repeating >= 3; }));
  repeatHandle.reset();
  // Taken right after the reset, before the main context gets another turn, so even one stray tick
  // would show as a difference.
  const int repeatsAtCancel = repeating;
  // Resetting a one-shot timer that already fired is harmless.
  onceHandle.reset();

  // Everything the cancelled timers could still do would happen before
  // this later timer fires.
  TimerHandle lastHandle = loop.addTimer(40ms, TimerRepeat::Once, [&] { last = true; });
  ASSERT_TRUE(runUntil([&] { return last; }));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeating, repeatsAtCancel);
  EXPECT_EQ(cancelled, 0);
}

TEST(GtkMainLoop, RepeatingTimerCanCancelItself) {
  platform::gtk::GtkMainLoop loop;
  int ticks = 0;
  bool later = false;
  // Declared before the timer is added so that the callback can capture it and reset the timer
  // from inside its own tick.
  TimerHandle handle;
  handle = loop.addTimer(1ms, TimerRepeat::Repeating, [&] {
    if (++ticks == 3) {
      handle.reset();
    }
  });
  ASSERT_TRUE(runUntil([&] { return ticks == 3; }));
  // Thirty periods of the 1 ms timer: had the reset failed, a fourth tick would push the count
  // past 3.
  TimerHandle check = loop.addTimer(30ms, TimerRepeat::Once, [&] { later = true; });
  ASSERT_TRUE(runUntil([&] { return later; }));
  EXPECT_EQ(ticks, 3);
}

TEST(GtkMainLoop, HandlesAndQueuedWorkOutliveTheLoopSafely) {
  int ran = 0;
  bool marker = false;
  TimerHandle survivor;
  {
    // The main context gets no turn in this scope, so the timer and the posted work are both still
    // pending when the loop is destroyed.
    platform::gtk::GtkMainLoop loop;
    survivor = loop.addTimer(1ms, TimerRepeat::Repeating, [&] { ++ran; });
    loop.post([&] { ++ran; });
  }
  platform::gtk::GtkMainLoop other;
  TimerHandle markerHandle = other.addTimer(30ms, TimerRepeat::Once, [&] { marker = true; });
  ASSERT_TRUE(runUntil([&] { return marker; }));
  EXPECT_EQ(ran, 0);
  // The handle must also cope with being reset after its loop is gone.
  survivor.reset();
}

TEST(GtkMainLoop, ClockIsMonotonicMilliseconds) {
  platform::gtk::GtkMainLoop loop;
  const auto first = loop.nowMs();
  bool fired = false;
  TimerHandle handle = loop.addTimer(20ms, TimerRepeat::Once, [&] { fired = true; });
  ASSERT_TRUE(runUntil([&] { return fired; }));
  // Only the lower bound is checked, since a busy machine may fire the timer late.
  EXPECT_GE(loop.nowMs() - first, 20);
}

}  // namespace
}  // namespace corvane::e2e
