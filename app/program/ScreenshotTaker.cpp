#include "app/program/ScreenshotTaker.h"

#include <iostream>

#include "browser/VAzazuzoView.h"
#include "platform/gtk/GtkPlatform.h"

namespace corvane::program {

namespace {

// Marks, in the page, the second animation frame after now. A page runs its
// animation-frame callbacks only while it is shown, and the second one only
// after the first frame has been painted and handed to the window.
constexpr const char* kMarkPaintedFrames =
    "window.__corvanePaintedFrames=0;requestAnimationFrame(function(){"
    "requestAnimationFrame(function(){window.__corvanePaintedFrames=2;});});";
constexpr const char* kReadPaintedFrames = "window.__corvanePaintedFrames";
constexpr std::chrono::milliseconds kPaintPollInterval{50};
// A page that never paints (hidden, hung) still gets its picture.
constexpr std::chrono::milliseconds kPaintWaitLimit{10000};
// How long a window that is still one colour all over is given for the web
// view to receive the page's frame; a page that is one colour anyway costs
// this once.
constexpr std::chrono::milliseconds kFrameArrivalLimit{3000};

}  // namespace

ScreenshotTaker::ScreenshotTaker(platform::gtk::GtkPlatform& platform, FrontPage frontPage,
                                 std::string file)
    : platform_(platform), frontPage_(std::move(frontPage)), file_(std::move(file)) {}

// The picture is taken once the front page has painted itself into the
// window: after the page's second animation frame, and then two frames of
// the window's own clock, so that the page's frame has reached the web view
// the window draws. A fixed delay was not enough on a busy machine: the
// page, hidden behind the splash until then, had not painted yet and the
// picture came out blank.
void ScreenshotTaker::startPageShown() {
  if (VAzazuzoView* page = frontPage_()) {
    page->webView().evaluateScriptNoResult(kMarkPaintedFrames);
  }
  paintWaitEnd_ = std::chrono::steady_clock::now() + kPaintWaitLimit;
  timer_ = platform_.mainLoop().addTimer(kPaintPollInterval, platform::TimerRepeat::Repeating,
                                         [this] { pollUntilPainted(); });
}

void ScreenshotTaker::pollUntilPainted() {
  VAzazuzoView* page = frontPage_();
  const bool painted = page == nullptr || page->webView().evaluateScript(kReadPaintedFrames) == "2";
  if (!painted && std::chrono::steady_clock::now() < paintWaitEnd_) {
    return;
  }
  timer_.reset();
  platform_.nativeWindow().afterFrames(2, [this] { waitForTheFrame(); });
}

// The page's frame reaches the window some time after the page painted it
// (the web process hands it over on its own schedule); until then the web
// view shows its background alone.
void ScreenshotTaker::waitForTheFrame() {
  frameWaitEnd_ = std::chrono::steady_clock::now() + kFrameArrivalLimit;
  timer_ =
      platform_.mainLoop().addTimer(kPaintPollInterval, platform::TimerRepeat::Repeating, [this] {
        if (platform_.nativeWindow().showsOneColour() &&
            std::chrono::steady_clock::now() < frameWaitEnd_) {
          return;
        }
        take();
      });
}

void ScreenshotTaker::take() {
  timer_.reset();
  if (taken_) {
    return;
  }
  taken_ = true;
  if (platform_.window().saveScreenshot(file_)) {
    std::cerr << "corvane: screenshot written to " << file_ << std::endl;
  } else {
    std::cerr << "corvane: could not write the screenshot " << file_ << std::endl;
    failed_ = true;
  }
}

void ScreenshotTaker::finish(bool startPageShown) {
  if (taken_) {
    return;
  }
  if (startPageShown) {
    take();
    return;
  }
  std::cerr << "corvane: no screenshot: the start page was not shown before the engine ended"
            << std::endl;
  failed_ = true;
}

}  // namespace corvane::program
