/*
 * Builds the 4x4 matrices that move, scale and turn views, and multiplies them in row-vector
 * order. The builders fill in only the cells they need, so they rely on a default Transform3D
 * being the identity.
 */
#include "browser/BAnimitionTransform.h"

#include <cmath>

namespace corvane {

using platform::Transform3D;

Transform3D BAnimitionTransform::concat(const Transform3D& first, const Transform3D& then) {
  Transform3D out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        // The order matters: translation by 10 in x and then scale by 2 puts the origin at x = 20,
        // the reverse order at 10.
        sum += first.m[r * 4 + k] * then.m[k * 4 + c];
      }
      out.m[r * 4 + c] = sum;
    }
  }
  return out;
}

Transform3D BAnimitionTransform::translation(double tx, double ty, double tz) {
  Transform3D t;
  t.m[12] = tx;
  t.m[13] = ty;
  t.m[14] = tz;
  return t;
}

Transform3D BAnimitionTransform::scale(double sx, double sy, double sz) {
  Transform3D t;
  t.m[0] = sx;
  t.m[5] = sy;
  t.m[10] = sz;
  return t;
}

Transform3D BAnimitionTransform::rotation(double radians, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) {
    return {};
  }
  x /= length;
  y /= length;
  z /= length;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double t = 1 - c;
  Transform3D r;
  // A quarter turn about z (c = 0, s = 1) takes (1, 0, 0) to (0, 1, 0).
  r.m = {t * x * x + c,
         t * x * y + s * z,
         t * x * z - s * y,
         0,
         t * x * y - s * z,
         t * y * y + c,
         t * y * z + s * x,
         0,
         t * x * z + s * y,
         t * y * z - s * x,
         t * z * z + c,
         0,
         0,
         0,
         0,
         1};
  return r;
}

}  // namespace corvane
