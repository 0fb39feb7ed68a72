#include "browser/BStatusBarWindow.h"

namespace corvane {

namespace {

constexpr double kLabelWidth = 320;
constexpr double kLabelHeight = 20;

std::unique_ptr<platform::NativeView> redStrip(BViewHost& host) {
  platform::ViewFactory* factory = host.factory();
  return factory != nullptr ? factory->createBox({{1, 0, 0, 1}, 0}) : nullptr;
}

}  // namespace

// The engine's window turns with the device (its size changes), so the
// strip always lies along the top of the screen and its label needs no turn.
BStatusBarWindow::BStatusBarWindow(BViewHost& host, const platform::Rect& frame,
                                   const std::string& text, int orientation,
                                   platform::DeviceIdiom idiom)
    : BViewNode(host, redStrip(host)), mInitOrientation(orientation), idiom_(idiom) {
  setFrame(frame);
  setNotifyText(text);
}

BStatusBarWindow::~BStatusBarWindow() = default;

void BStatusBarWindow::setNotifyText(const std::string& text) {
  text_ = text;
  mTextView.reset();
  if (host().factory() == nullptr) {
    return;
  }
  platform::LabelStyle style;
  style.fontSize = idiom_ == platform::DeviceIdiom::Tablet ? 24 : 12;
  style.color = {1, 1, 1, 1};
  style.alignment = platform::TextAlignment::Centre;
  mTextView = std::make_unique<BViewNode>(host(), host().factory()->createLabel(text, style));
  addSubview(*mTextView);
  layoutSubviews();
}

void BStatusBarWindow::layoutSubviews() {
  if (mTextView) {
    mTextView->setFrame({(frame().width - kLabelWidth) / 2, (frame().height - kLabelHeight) / 2,
                         kLabelWidth, kLabelHeight});
  }
}

}  // namespace corvane
