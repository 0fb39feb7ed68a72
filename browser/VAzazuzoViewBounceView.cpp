/*
 * Draws the strip beyond a page's edge and shows in it how far a pull has gone. The constructor
 * lays out date label, arrow and activity indicator for a full view only, and ends with the first
 * setStatus, which needs them in place. From then on setStatus drives the parts: it replaces the
 * text label, turns the arrow and swaps arrow and indicator. A plain view, or one made without a
 * view factory, ignores statuses.
 */
#include "browser/VAzazuzoViewBounceView.h"

#include <numbers>

#include "base/BUtility.h"
#include "base/Translation.h"
#include "browser/BAnimitionTransform.h"

namespace corvane {

namespace {

using platform::Rect;

constexpr double kArrowWidth = 23;  // the bundled arrow picture's own size
constexpr double kArrowHeight = 60;
constexpr double kArrowTurnSeconds = 0.7;
constexpr double kFadeSeconds = 0.2;
constexpr std::array<double, 4> kTextColor{109 / 255.0, 128 / 255.0, 153 / 255.0, 1};

std::unique_ptr<platform::NativeView> strip(BViewHost& host,
                                            const std::array<std::uint8_t, 4>& color) {
  platform::ViewFactory* factory = host.factory();
  if (factory == nullptr) {
    return nullptr;
  }
  return factory->createBox(
      {{color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, color[3] / 255.0}, 0});
}

platform::LabelStyle labelStyle(double size, platform::TextWeight weight) {
  platform::LabelStyle style;
  style.fontSize = size;
  style.weight = weight;
  style.color = kTextColor;
  style.alignment = platform::TextAlignment::Centre;
  return style;
}

// Takes half turns about the axis that points out of the screen: 1 is 180 degrees, 2 a full
// circle.
platform::Transform3D turn(double halfTurns) {
  return BAnimitionTransform::rotation(halfTurns * std::numbers::pi, 0, 0, 1);
}

}  // namespace

VAzazuzoViewBounceView::VAzazuzoViewBounceView(BViewHost& host, const Rect& frame, int type,
                                               Content content,
                                               const std::array<std::uint8_t, 4>& color)
    : BViewNode(host, strip(host, color)), mType(type), content_(content) {
  setFrame(frame);
  platform::ViewFactory* factory = host.factory();
  const bool full = content == Content::Full && (type == kBounceTop || type == kBounceBottom);
  if (!full || factory == nullptr) {
    // Falling back to Plain makes setStatus return early, so it never works with parts that were
    // not made.
    content_ = Content::Plain;
    return;
  }
  const double w = frame.width;
  const double h = frame.height;
  const bool top = type == kBounceTop;
  mLastUpdatedLabel = std::make_unique<BViewNode>(
      host, factory->createLabel("", labelStyle(12, platform::TextWeight::Regular)));
  // Parts are placed from the side that touches the page: a top view counts up from its lower edge
  // (height 600 puts this label at y 570), a bottom view down from its upper edge.
  mLastUpdatedLabel->setFrame(top ? Rect{0, h - 30, w, 20} : Rect{0, 10, w, 20});
  addSubview(*mLastUpdatedLabel);

  mArrowImage = std::make_unique<BViewNode>(
      host, factory->createImageView(BUtility::getResPath("img/blueArrow.png")));
  mArrowImage->setFrame(top ? Rect{25, h - 60, kArrowWidth, kArrowHeight}
                            : Rect{25, 20, kArrowWidth, kArrowHeight});
  // The picture points down: a top view turns it to point up, away from
  // the page, until the pull passes the threshold.
  if (top) {
    arrowTurn_ = 1;
    mArrowImage->setTransform(turn(1));
  }
  addSubview(*mArrowImage);

  mActivityView = std::make_unique<BViewNode>(
      host, factory->createActivityIndicator(platform::ActivityStyle::Grey));
  mActivityView->setFrame(top ? Rect{30, h - 38, 20, 20} : Rect{30, 18, 20, 20});
  mActivityView->setHidden(true);
  addSubview(*mActivityView);

  setStatus(kBouncePull);
}

VAzazuzoViewBounceView::~VAzazuzoViewBounceView() = default;

// Each text gets a new label, and dropping the old one first keeps two from overlapping.
void VAzazuzoViewBounceView::setStatusText(const std::string& text) {
  statusText_ = text;
  mStatusLabel.reset();
  platform::ViewFactory* factory = host().factory();
  if (factory == nullptr) {
    return;
  }
  mStatusLabel = std::make_unique<BViewNode>(
      host(), factory->createLabel(text, labelStyle(14, platform::TextWeight::Bold)));
  const double w = frame().width;
  const double h = frame().height;
  mStatusLabel->setFrame(mType == kBounceTop ? Rect{0, h - 48, w, 20} : Rect{0, 28, w, 20});
  addSubview(*mStatusLabel);
}

// An unknown status changes nothing, and in a plain view status() stays at -1.
void VAzazuzoViewBounceView::setStatus(int status) {
  if (content_ != Content::Full) {
    return;
  }
  switch (status) {
    case kBounceRelease:
      setStatusText(tr("Release to refresh..."));
      setImageFlipped(true);
      showActivity(false, true);
      break;
    case kBouncePull:
      setStatusText(tr("Pull to refresh..."));
      setImageFlipped(false);
      showActivity(false, true);
      break;
    case kBounceLoading:
      setStatusText(tr("Loading..."));
      setImageFlipped(false);
      showActivity(true, true);
      break;
    default:
      return;
  }
  status_ = status;
}

// The indicator switches at once while the arrow fades the opposite way. The fade starts from the
// arrow's present opacity, so one begun at 0.4 runs from 0.4 without a jump.
void VAzazuzoViewBounceView::showActivity(bool on, bool animated) {
  if (!mActivityView || !mArrowImage) {
    return;
  }
  mActivityView->setHidden(!on);
  const double to = on ? 0 : 1;
  if (!animated) {
    mArrowImage->setOpacity(to);
    return;
  }
  const double from = mArrowImage->opacity();
  if (from == to) {
    return;
  }
  // The step keeps a raw pointer to the node that runs it; mArrowImage is set once, in the
  // constructor, and not replaced afterwards.
  BViewNode* arrow = mArrowImage.get();
  arrow->runAnimation(kFadeSeconds,
                      [arrow, from, to](double t) { arrow->setOpacity(from + (to - from) * t); });
}

void VAzazuzoViewBounceView::setImageFlipped(bool flipped) {
  if (!mArrowImage || (mType != kBounceTop && mType != kBounceBottom)) {
    return;
  }
  // A top view's arrow turns from half a turn to a full one, a bottom
  // view's from none to half a turn.
  const double base = mType == kBounceTop ? 1 : 0;
  // For a top view, release gives 2 and any other status 1; halfway through the turn from 1 to 2
  // the arrow stands at 1.5, or 270 degrees.
  const double target = base + (flipped ? 1 : 0);
  BViewNode* arrow = mArrowImage.get();
  const double from = arrowTurn_;
  // The goal is recorded before the turn has run, so the same status set again during a drag finds
  // from equal to target and does not restart the animation.
  arrowTurn_ = target;
  if (from == target) {
    return;
  }
  arrow->runAnimation(kArrowTurnSeconds, [arrow, from, target](double t) {
    arrow->setTransform(turn(from + (target - from) * t));
  });
}

}  // namespace corvane
