#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/MainLoop.h"

namespace corvane {
class VAzazuzoView;
namespace platform::gtk {
class GtkPlatform;
}
}  // namespace corvane

namespace corvane::program {

// --screenshot: a PNG of the window once the start page has painted itself
// into it.
class ScreenshotTaker {
 public:
  using FrontPage = std::function<VAzazuzoView*()>;

  ScreenshotTaker(platform::gtk::GtkPlatform& platform, FrontPage frontPage, std::string file);
  ScreenshotTaker(const ScreenshotTaker&) = delete;
  ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

  // The start page is on the screen: the picture follows once it painted.
  void startPageShown();
  // The engine ends: a picture not taken yet is taken now when the start
  // page was shown, and its absence is reported otherwise, so that a run
  // never ends quietly without it.
  void finish(bool startPageShown);
  // The picture could not be written, or the run ended without one.
  bool failed() const { return failed_; }

 private:
  void pollUntilPainted();
  void waitForTheFrame();
  void take();

  platform::gtk::GtkPlatform& platform_;
  FrontPage frontPage_;
  std::string file_;
  platform::TimerHandle timer_;
  std::chrono::steady_clock::time_point paintWaitEnd_;
  std::chrono::steady_clock::time_point frameWaitEnd_;
  bool taken_ = false;
  bool failed_ = false;
};

}  // namespace corvane::program
