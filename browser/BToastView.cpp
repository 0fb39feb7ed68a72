/*
 * Shows a short notice in a translucent dark box, as a label alone or with an activity indicator
 * above it. The constructor sets the frame before laying out, because the children's places are
 * computed from it. Each new text builds a new label and lays out again. Without a view factory
 * only the text is kept.
 */
#include "browser/BToastView.h"

namespace corvane {

namespace {

using platform::DeviceIdiom;
using platform::Rect;

constexpr double kPhoneWidth = 120;
constexpr double kPhoneHeight = 80;
constexpr double kIndicatorSize = 37;
constexpr double kIndicatorDrop = 5;

bool isTablet(DeviceIdiom idiom) {
  return idiom == DeviceIdiom::Tablet;
}

std::unique_ptr<platform::NativeView> boxFor(BViewHost& host, int kind) {
  platform::ViewFactory* factory = host.factory();
  if (factory == nullptr) {
    return nullptr;
  }
  if (kind != kToastText && kind != kToastActivity) {
    return factory->createContainer();
  }
  return factory->createBox({{0, 0, 0, 0.6}, 6});
}

}  // namespace

Rect BToastView::viewRectWithPos(int pos, double width, double height, DeviceIdiom idiom) {
  const double scale = isTablet(idiom) ? 2 : 1;
  const double boxWidth = kPhoneWidth * scale;
  const double boxHeight = kPhoneHeight * scale;
  // pos must be 1 to 9, counted row by row. On a 320 by 480 phone screen, 6 gives column 2 and row
  // 1, so the box sits at x = 200, y = 200.
  const int column = (pos - 1) % 3;
  const int row = (pos - 1) / 3;
  const double columns[] = {0, (width - boxWidth) * 0.5, width - boxWidth};
  const double rows[] = {0, (height - boxHeight) * 0.5, height - boxHeight};
  return {columns[column], rows[row], boxWidth, boxHeight};
}

BToastView::BToastView(BViewHost& host, const Rect& frame, int kind, int pos, DeviceIdiom idiom)
    : BViewNode(host, boxFor(host, kind)), mPos(pos), kind_(kind), idiom_(idiom) {
  setFrame(frame);
  if (kind_ == kToastActivity && host.factory() != nullptr) {
    mIndicatorView = std::make_unique<BViewNode>(
        host, host.factory()->createActivityIndicator(platform::ActivityStyle::White));
    addSubview(*mIndicatorView);
  }
  setSubviewsFrame();
}

BToastView::~BToastView() = default;

double BToastView::bandHeight() const {
  return isTablet(idiom_) ? 80 : 40;
}

double BToastView::fontSize() const {
  return isTablet(idiom_) ? 24 : 12;
}

void BToastView::setText(const std::string& text) {
  if (kind_ != kToastText && kind_ != kToastActivity) {
    return;
  }
  text_ = text;
  // Dropped before the factory check, so a label with older text is never kept.
  mTextView.reset();
  if (host().factory() == nullptr) {
    return;
  }
  platform::LabelStyle style;
  style.fontSize = fontSize();
  style.color = {1, 1, 1, 1};
  style.alignment = platform::TextAlignment::Centre;
  style.maxLines = 2;
  mTextView = std::make_unique<BViewNode>(host(), host().factory()->createLabel(text, style));
  addSubview(*mTextView);
  setSubviewsFrame();
}

void BToastView::setSubviewsFrame() {
  const double w = frame().width;
  const double h = frame().height;
  const double t = bandHeight();
  if (kind_ == kToastText && mTextView) {
    // Half a band down centres the label in a phone box 80 high: it covers 20 to 60.
    mTextView->setFrame({0, t * 0.5, w, t});
  } else if (kind_ == kToastActivity) {
    if (mIndicatorView) {
      // Centred in the space above the text band, then lowered a little: a 120 by 80 phone box
      // gives x = 41.5 and y = 1.5 + 5 = 6.5.
      mIndicatorView->setFrame({(w - kIndicatorSize) * 0.5,
                                (h - t - kIndicatorSize) * 0.5 + kIndicatorDrop, kIndicatorSize,
                                kIndicatorSize});
    }
    if (mTextView) {
      mTextView->setFrame({0, h - t, w, t});
    }
  }
}

}  // namespace corvane
