#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/WidgetTestReport.h"
#include "platform/MainLoop.h"
#include "platform/WebView.h"

namespace corvane {

// The test pages of a widget folder ("tests/*.html"), relative to it and in
// name order.
std::vector<std::string> widgetTestPages(const std::filesystem::path& widgetFolder);

// Runs a widget's test pages one after another in the page in front and
// collects what each reports through zodTest. A page is over when it calls
// zodTest.done(), cannot be loaded, or runs out of time; its TAP lines are
// printed then, and the next page is loaded on a later turn of the loop.
class WidgetTestRun {
 public:
  struct Hooks {
    std::function<void(const std::string& url)> loadPage;
    std::function<void(const std::string& text)> print;
    // Once every page is over; 0 when every page passed.
    std::function<void(int exitStatus)> finished;
  };

  WidgetTestRun(platform::MainLoop& loop, std::filesystem::path widgetFolder,
                std::vector<std::string> pages, std::chrono::milliseconds pageTimeout, Hooks hooks);

  void start();
  // Takes the page's console lines while a page runs. True when the line was
  // the test helper's own and is not the author's to read.
  bool consoleMessage(const platform::ConsoleMessage& message);
  void pageLoadFailed(const std::string& url, const std::string& message);

  const std::vector<TestPageResult>& results() const { return results_; }

 private:
  void beginPage();
  void endPage();
  void failPage(std::string why);

  platform::MainLoop& loop_;
  std::filesystem::path widgetFolder_;
  std::vector<std::string> pages_;
  std::chrono::milliseconds pageTimeout_;
  Hooks hooks_;
  std::vector<TestPageResult> results_;
  size_t current_ = 0;
  bool pageRunning_ = false;
  std::int64_t pageStartMs_ = 0;
  int tapNumber_ = 1;
  platform::TimerHandle timeout_;
};

}  // namespace corvane
