#pragma once

#include "platform/NativeView.h"

namespace corvane {

// One 3-D transform of a transform animation. Matrices use row vectors
// (a point p becomes p * M), so translations sit in m[12], m[13], m[14] and
// concat(a, b) applies a first, then b.
class BAnimitionTransform {
 public:
  explicit BAnimitionTransform(const platform::Transform3D& transform = {})
      : mTransForm3D(transform) {}

  static platform::Transform3D concat(const platform::Transform3D& first,
                                      const platform::Transform3D& then);
  static platform::Transform3D translation(double tx, double ty, double tz);
  static platform::Transform3D scale(double sx, double sy, double sz);
  // Rotation by `radians` around the axis (x, y, z); a zero axis gives identity.
  static platform::Transform3D rotation(double radians, double x, double y, double z);

  platform::Transform3D mTransForm3D;
};

}  // namespace corvane
