#include "browser/BAnimition.h"

#include <cmath>
#include <numbers>

#include "browser/BAnimitionTransform.h"
#include "browser/BViewNode.h"

namespace corvane {

using platform::Rect;
using platform::Transform3D;

namespace {

enum class Kind { None, Push, Fade, Flip, Ripple, MoveIn, Reveal };
enum class From { None, Left, Right, Bottom, Top };

struct Transition {
  Kind kind;
  From from;
  bool linear;
};

Transition transitionOf(int id) {
  switch (id) {
    case 1:
      return {Kind::Push, From::Left, true};
    case 2:
      return {Kind::Push, From::Right, true};
    case 3:
      return {Kind::Push, From::Bottom, true};
    case 4:
      return {Kind::Push, From::Top, true};
    case 5:
      return {Kind::Fade, From::None, false};
    case 6:
      return {Kind::Flip, From::Left, false};
    case 7:
      return {Kind::Flip, From::Right, false};
    case 8:
      return {Kind::Ripple, From::None, false};
    case 9:
      return {Kind::MoveIn, From::Left, false};
    case 10:
      return {Kind::MoveIn, From::Right, false};
    case 11:
      return {Kind::MoveIn, From::Bottom, false};
    case 12:
      return {Kind::MoveIn, From::Top, false};
    case 13:
      return {Kind::Reveal, From::Left, false};
    case 14:
      return {Kind::Reveal, From::Right, false};
    case 15:
      return {Kind::Reveal, From::Bottom, false};
    case 16:
      return {Kind::Reveal, From::Top, false};
    default:
      return {Kind::None, From::None, false};
  }
}

// Where content that comes in "from" a side starts, relative to its place,
// in screen points (y grows downwards). The vertical sides are named in the
// phone's layer space, where y grows upwards, so "from bottom" starts above
// the screen: that is how the slides place id 11 at the top and id 12 at the
// bottom, and why closing with the reverse of a slide (11 -> 16, 12 -> 15)
// sends the window back where it came from.
void offsetFrom(From from, const Rect& bounds, double& dx, double& dy) {
  dx = 0;
  dy = 0;
  switch (from) {
    case From::Left:
      dx = -bounds.width;
      break;
    case From::Right:
      dx = bounds.width;
      break;
    case From::Bottom:
      dy = -bounds.height;
      break;
    case From::Top:
      dy = bounds.height;
      break;
    case From::None:
      break;
  }
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

void settle(BViewNode* node) {
  if (node != nullptr) {
    node->setTransform(Transform3D::identity());
    node->setOpacity(1);
  }
}

}  // namespace

bool BAnimition::isMoveIn(int animiId) {
  return animiId >= 9 && animiId <= 12;
}

int BAnimition::ReverseAnimiId(int animiId) {
  switch (animiId) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    case 4:
      return 3;
    case 5:
      return 5;
    case 6:
      return 7;
    case 7:
      return 6;
    case 9:
      return 14;
    case 10:
      return 13;
    case 11:
      return 16;
    case 12:
      return 15;
    default:
      return 0;
  }
}

double BAnimition::easeInOut(double t) {
  return 0.5 - std::cos(t * std::numbers::pi) / 2;
}

void BAnimition::SwapAnimationWithView(BViewNode& container, int animiId, double seconds,
                                       std::function<void()> done) {
  // The running transition lands first: its end may change the subviews.
  container.finishAnimation();
  const Transition transition = transitionOf(animiId);
  const auto& subviews = container.subviews();
  if (transition.kind == Kind::None || subviews.empty()) {
    if (done) {
      done();
    }
    return;
  }
  BViewNode* incoming = subviews.back();
  BViewNode* outgoing = subviews.size() > 1 ? subviews[subviews.size() - 2] : nullptr;
  const Rect bounds = container.bounds();
  double dx = 0;
  double dy = 0;
  offsetFrom(transition.from, bounds, dx, dy);
  const bool linear = transition.linear;

  auto step = [=](double raw) {
    const double t = linear ? BAnimition::linear(raw) : BAnimition::easeInOut(raw);
    switch (transition.kind) {
      case Kind::Push:
        incoming->setTransform(BAnimitionTransform::translation(lerp(dx, 0, t), lerp(dy, 0, t), 0));
        if (outgoing != nullptr) {
          outgoing->setTransform(
              BAnimitionTransform::translation(lerp(0, -dx, t), lerp(0, -dy, t), 0));
        }
        break;
      case Kind::Fade:
        incoming->setOpacity(t);
        break;
      case Kind::Flip: {
        // Our own flip: the old view turns away about the vertical axis
        // during the first half, the new one turns in during the second.
        const double sign = transition.from == From::Left ? 1 : -1;
        const double quarter = std::numbers::pi / 2;
        if (t < 0.5) {
          incoming->setOpacity(0);
          if (outgoing != nullptr) {
            outgoing->setTransform(BAnimitionTransform::rotation(sign * quarter * t * 2, 0, 1, 0));
          }
        } else {
          incoming->setOpacity(1);
          if (outgoing != nullptr) {
            outgoing->setTransform(BAnimitionTransform::rotation(sign * quarter, 0, 1, 0));
          }
          incoming->setTransform(
              BAnimitionTransform::rotation(-sign * quarter * (1 - t) * 2, 0, 1, 0));
        }
        break;
      }
      case Kind::Ripple: {
        // Our own ripple: the new view swells from slightly small while it
        // becomes opaque.
        const double s = lerp(0.8, 1, t);
        incoming->setTransform(BAnimitionTransform::scale(s, s, 1));
        incoming->setOpacity(t);
        break;
      }
      case Kind::MoveIn:
        incoming->setTransform(BAnimitionTransform::translation(lerp(dx, 0, t), lerp(dy, 0, t), 0));
        break;
      case Kind::Reveal:
        // The new view stays where it is; the leaving one slides away in
        // the direction of the motion and uncovers it.
        if (outgoing != nullptr) {
          outgoing->setTransform(
              BAnimitionTransform::translation(lerp(0, -dx, t), lerp(0, -dy, t), 0));
        }
        break;
      case Kind::None:
        break;
    }
  };
  // A reveal shows the leaving view over the new one while it moves away.
  // Only the platform's stacking is changed for that time: the engine's own
  // order, which says which window is in front, stays as it is.
  platform::NativeView* stack = container.native();
  const bool raiseOutgoing = transition.kind == Kind::Reveal && stack != nullptr &&
                             outgoing != nullptr && outgoing->native() != nullptr &&
                             incoming->native() != nullptr;
  if (raiseOutgoing) {
    stack->bringChildToFront(*outgoing->native());
  }
  container.runAnimation(seconds, step,
                         [incoming, outgoing, stack, raiseOutgoing, done = std::move(done)] {
                           settle(incoming);
                           settle(outgoing);
                           if (raiseOutgoing) {
                             stack->bringChildToFront(*incoming->native());
                           }
                           if (done) {
                             done();
                           }
                         });
}

void BAnimition::doMoveInAnimition(BViewNode& view, int animiId, double seconds) {
  if (!isMoveIn(animiId)) {
    return;
  }
  const Rect end = view.frame();
  const double w = end.width;
  const double h = end.height;
  Rect start;
  switch (animiId) {
    case 9:
      start = {-w, 0, w, h};
      break;
    case 10:
      start = {w, 0, w, h};
      break;
    case 11:
      start = {0, -h, w, h};
      break;
    default:
      start = {0, h, w, h};
      break;
  }
  BViewNode* node = &view;
  view.runAnimation(seconds, [node, start, end](double raw) {
    const double t = BAnimition::easeInOut(raw);
    node->setFrame({lerp(start.x, end.x, t), lerp(start.y, end.y, t), end.width, end.height});
  });
}

void BAnimition::bringInAnimated(BViewNode& view, BViewNode& container, int animiId,
                                 double seconds) {
  if (isMoveIn(animiId)) {
    doMoveInAnimition(view, animiId, seconds);
  } else {
    SwapAnimationWithView(container, animiId, seconds);
  }
}

}  // namespace corvane
