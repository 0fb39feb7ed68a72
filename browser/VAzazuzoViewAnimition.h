#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/BAnimitionTransform.h"

namespace corvane {

class BViewNode;

// A transform animation a page builds step by step and then runs on its
// view. Running it again composes its transforms onto the view's transform.
class VAzazuzoViewAnimition {
 public:
  VAzazuzoViewAnimition() { clean(); }

  // Back to the defaults; the transform list is emptied.
  void clean();
  void addTransform(const platform::Transform3D& transform) {
    mTransformArray.emplace_back(transform);
  }
  // The view's transform followed by every transform of the list, in order.
  platform::Transform3D targetTransform(const platform::Transform3D& from) const;
  // Animates `view` from its transform to the target on the main loop.
  void doAnimition(BViewNode& view) const;

  std::optional<std::string> mName;
  double mDelay = 0;
  double mDuration = 0.2;
  // 0 ease in and out, 1 ease in, 2 ease out, 3 linear; others ease in and out.
  int mCurve = 4;
  double mRepeatCount = 0;
  bool mAutoReverse = false;
  std::vector<BAnimitionTransform> mTransformArray;
};

}  // namespace corvane
