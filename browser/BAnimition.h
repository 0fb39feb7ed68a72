#pragma once

#include <functional>

namespace corvane {

class BViewNode;

// Window transition ids: 0 none, 1-4 push, 5 fade, 6-7 flip, 8 ripple,
// 9-12 move in, 13-16 reveal. Every other id means no animation.
class BAnimition {
 public:
  BAnimition() = delete;

  static bool isMoveIn(int animiId);
  // The id that undoes `animiId` when a window closes; 0 where none does.
  static int ReverseAnimiId(int animiId);
  // A transition of the container whose subviews have just changed: its
  // front-most subview comes in over the one below it. Flip and ripple are
  // transitions of our own keeping their ids.
  // `done` runs once the transition has ended (at once when there is none).
  static void SwapAnimationWithView(BViewNode& container, int animiId, double seconds,
                                    std::function<void()> done = {});
  // Slides the view itself from outside the container onto its frame
  // (ids 9-12 only).
  static void doMoveInAnimition(BViewNode& view, int animiId, double seconds);
  // The rule every caller bringing a window or container to the front uses:
  // ids 9-12 slide the view itself, other ids run on its container.
  static void bringInAnimated(BViewNode& view, BViewNode& container, int animiId, double seconds);

  // Progress curves.
  static double linear(double t) { return t; }
  static double easeInOut(double t);
};

}  // namespace corvane
