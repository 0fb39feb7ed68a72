/*
 * Turns the list of transforms a page has collected into one timed move of a view. doAnimition
 * folds the list into a target with targetTransform, then sets a blend of start and target at each
 * step, shaped by curveAt and computed by mix.
 */
#include "browser/VAzazuzoViewAnimition.h"

#include <algorithm>
#include <cmath>

#include "browser/BAnimition.h"
#include "browser/BViewNode.h"

namespace corvane {

using platform::Transform3D;

namespace {

// For t from 0 to 1 each shown curve starts at 0 and ends at 1; at 0.5, curve 1 gives 0.25 and
// curve 2 gives 0.75.
double curveAt(int curve, double t) {
  switch (curve) {
    case 1:
      return t * t;
    case 2:
      return 1 - (1 - t) * (1 - t);
    case 3:
      return t;
    default:
      return BAnimition::easeInOut(t);
  }
}

Transform3D mix(const Transform3D& a, const Transform3D& b, double t) {
  Transform3D out;
  for (size_t i = 0; i < out.m.size(); ++i) {
    out.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
  }
  return out;
}

}  // namespace

void VAzazuzoViewAnimition::clean() {
  mName.reset();
  mDelay = 0;
  mDuration = 0.2;
  mCurve = 4;
  mRepeatCount = 0;
  mAutoReverse = false;
  mTransformArray.clear();
  mTransformArray.reserve(1);
}

// Order matters, since each transform is joined to the result so far; an empty list returns the
// start unchanged.
Transform3D VAzazuzoViewAnimition::targetTransform(const Transform3D& from) const {
  Transform3D t = from;
  for (const BAnimitionTransform& x : mTransformArray) {
    t = BAnimitionTransform::concat(t, x.mTransForm3D);
  }
  return t;
}

void VAzazuzoViewAnimition::doAnimition(BViewNode& view) const {
  // A running animation lands first, so the composition starts from where
  // the view really is.
  view.finishAnimation();
  const Transform3D from = view.transform();
  const Transform3D to = targetTransform(from);
  const double cycles = std::max(1.0, mRepeatCount);
  const double cycleSeconds = std::max(0.0, mDuration) * (mAutoReverse ? 2 : 1);
  const double delay = std::max(0.0, mDelay);
  const double total = delay + cycleSeconds * cycles;
  const int curve = mCurve;
  const bool autoReverse = mAutoReverse;
  BViewNode* node = &view;
  view.runAnimation(
      total,
      [=](double progress) {
        const double elapsed = progress * total;
        // Waits out the delay and keeps a zero duration from dividing by zero below.
        if (elapsed < delay || cycleSeconds <= 0) {
          return;
        }
        // With delay 1, duration 2, reversing and 3 repeats, a cycle lasts 4 and the total is 13.
        // At progress 0.5, 5.5 seconds have run, inCycle is 0.375 and t is 0.75.
        double inCycle = std::fmod(elapsed - delay, cycleSeconds) / cycleSeconds;
        double t = inCycle;
        if (autoReverse) {
          t = inCycle < 0.5 ? inCycle * 2 : (1 - inCycle) * 2;
        }
        node->setTransform(mix(from, to, curveAt(curve, t)));
      },
      // Like the platform's view animations, the model value is the target,
      // whatever the repeats did on the way.
      [node, to] { node->setTransform(to); });
}

}  // namespace corvane
