/*
 * Finds a widget's test pages and runs them in turn, each page driven by events from outside.
 * beginPage opens a result, starts the timeout and asks for the page to be loaded; consoleMessage
 * then fills that result until a done message, a load failure or the timeout leads to endPage.
 * endPage prints the page's lines and posts the next beginPage, which prints the plan and reports
 * the exit status once the pages run out.
 */
#include "app/WidgetTestRun.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/BUtility.h"

namespace corvane {

namespace fs = std::filesystem;

// The order in which a directory is listed is unspecified, hence the sort. A missing or unreadable
// "tests" folder gives an empty list, not an exception.
std::vector<std::string> widgetTestPages(const fs::path& widgetFolder) {
  std::vector<std::string> pages;
  std::error_code error;
  for (fs::directory_iterator it(widgetFolder / "tests", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".html" && it->is_regular_file(error)) {
      pages.push_back("tests/" + it->path().filename().string());
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

namespace {

// The lines the page's error reporting writes for what the page itself did
// not catch; a page that throws fails even when its checks passed.
bool isUncaughtError(const platform::ConsoleMessage& message) {
  return message.level == platform::ConsoleLevel::Error &&
         (message.text.starts_with("Uncaught ") ||
          message.text.starts_with("Unhandled promise rejection") ||
          message.text.starts_with("failed to load "));
}

}  // namespace

WidgetTestRun::WidgetTestRun(platform::MainLoop& loop, fs::path widgetFolder,
                             std::vector<std::string> pages, std::chrono::milliseconds pageTimeout,
                             Hooks hooks)
    : loop_(loop),
      widgetFolder_(std::move(widgetFolder)),
      pages_(std::move(pages)),
      pageTimeout_(pageTimeout),
      hooks_(std::move(hooks)) {}

void WidgetTestRun::start() {
  hooks_.print("TAP version 13\n");
  current_ = 0;
  beginPage();
}

void WidgetTestRun::beginPage() {
  if (current_ >= pages_.size()) {
    // tapNumber_ is the next free number and starts at 1, so the lines written so far are one
    // fewer.
    hooks_.print(tapPlan(results_, tapNumber_ - 1));
    const bool allPassed =
        !results_.empty() && std::all_of(results_.begin(), results_.end(),
                                         [](const TestPageResult& r) { return r.passed(); });
    hooks_.finished(allPassed ? 0 : 1);
    return;
  }
  TestPageResult result;
  result.page = pages_[current_];
  results_.push_back(std::move(result));
  // Set before loadPage, because failPage ignores a failure reported while no page is running,
  // even one that arrives from within that call.
  pageRunning_ = true;
  pageStartMs_ = loop_.nowMs();
  timeout_ = loop_.addTimer(pageTimeout_, platform::TimerRepeat::Once, [this] {
    const auto seconds = std::chrono::duration<double>(pageTimeout_).count();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    failPage(std::string("timed out: zodTest.done() was not called within ") + limit + " s");
  });
  hooks_.loadPage(BUtility::stringToUrl((widgetFolder_ / pages_[current_]).string()));
}

void WidgetTestRun::endPage() {
  if (!pageRunning_) {
    return;
  }
  // Cleared first, so that a second done message or a late load failure finds no running page and
  // cannot end this one twice.
  pageRunning_ = false;
  timeout_.reset();
  TestPageResult& result = results_.back();
  result.seconds = static_cast<double>(loop_.nowMs() - pageStartMs_) / 1000.0;
  // A page that finishes without a check has proved nothing, so it fails.
  if (result.assertions.empty() && result.pageFailures.empty()) {
    result.pageFailures.push_back("reported no checks (call zodTest.ok before zodTest.done)");
  }
  hooks_.print(tapLinesOfPage(result, tapNumber_));
  ++current_;
  // The next page replaces this one; not from inside this page's own event.
  loop_.post([this] { beginPage(); });
}

void WidgetTestRun::failPage(std::string why) {
  if (!pageRunning_) {
    return;
  }
  results_.back().pageFailures.push_back(std::move(why));
  endPage();
}

bool WidgetTestRun::consoleMessage(const platform::ConsoleMessage& message) {
  const auto helperMessage = zodTestMessageOf(message.text);
  if (!pageRunning_) {
    // Between pages a helper line is still claimed as the helper's own, but it goes into no
    // result.
    return helperMessage.has_value();
  }
  if (!helperMessage) {
    if (isUncaughtError(message)) {
      // The page fails but keeps running, so its later checks are still recorded. The false below
      // leaves the line for the author to read.
      results_.back().pageFailures.push_back(message.text);
    }
    return false;
  }
  if (helperMessage->kind == ZodTestMessage::Kind::Done) {
    endPage();
  } else {
    results_.back().assertions.push_back(helperMessage->check);
  }
  return true;
}

void WidgetTestRun::pageLoadFailed(const std::string& url, const std::string& message) {
  failPage("could not be loaded: " + url + " (" + message + ")");
}

}  // namespace corvane
