#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program/StartPageOutcome.h"
#include "platform/MainLoop.h"

namespace corvane {
class AuthorPaths;
class CorvaneDelegate;
class StartProblems;
class WidgetTestRun;
struct EngineSetup;
struct RunOptions;
namespace platform::gtk {
class GtkApplicationShell;
class GtkPlatform;
}  // namespace platform::gtk
}  // namespace corvane

namespace corvane::program {

class ScreenshotTaker;
class WatchReload;

// One run of the engine program: the platform, the engine and what the
// command line added around them (screenshot, tests, watching, quitting).
class EngineRun {
 public:
  explicit EngineRun(platform::gtk::GtkApplicationShell& shell);
  ~EngineRun();
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // Builds the engine for the prepared folders and starts the main widget.
  int start(const RunOptions& options, const EngineSetup& setup);
  // A message from a later invocation for the same home (push, open, rotate).
  int handleRemote(const RunOptions& options);
  // Takes the engine down; the exit status of the run follows.
  void end();
  int exitStatus() const { return exitStatus_; }

 private:
  void wireConsole();
  void wirePageFailures();
  void prepareTestRun(const RunOptions& options, const EngineSetup& setup);
  void quitAfter(double seconds);
  void startPageShown();

  platform::gtk::GtkApplicationShell& shell_;
  std::unique_ptr<platform::gtk::GtkPlatform> platform_;
  std::unique_ptr<CorvaneDelegate> delegate_;
  std::unique_ptr<StartProblems> startProblems_;
  // The author's own names for the files of the main widget.
  std::unique_ptr<AuthorPaths> authorPaths_;
  StartPageOutcome startPage_;
  // The splash gave way to the first page: the window shows the widget.
  bool splashGone_ = false;
  std::unique_ptr<ScreenshotTaker> screenshot_;
  // test-widget: the run of the test pages, and the page script with the
  // test helper added.
  std::unique_ptr<WidgetTestRun> testRun_;
  std::string testPageScript_;
  platform::TimerHandle testStartTimer_;
  std::optional<std::string> junitFile_;
  std::unique_ptr<WatchReload> watch_;
  int exitStatus_ = 0;
};

}  // namespace corvane::program
