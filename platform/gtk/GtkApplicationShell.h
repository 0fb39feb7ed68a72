#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {
class ApplicationDelegate;
}

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The process's GtkApplication: one running engine per application id.
// Later invocations of the program hand their arguments to the running one,
// and the window's states become the delegate's lifecycle calls:
//   window active / inactive        → didBecomeActive / willResignActive
//   window minimised or hidden / back → didEnterBackground / willEnterForeground
//   closing the window, SIGTERM, SIGINT → willTerminate, then the loop ends
//   low memory                       → didReceiveMemoryWarning
class GtkApplicationShell {
 public:
  // Called in the running engine for each invocation: first with the
  // engine's own arguments (remote false), then with those of later
  // invocations (remote true). The result is that invocation's exit status.
  using CommandLineHandler = std::function<int(const std::vector<std::string>& args, bool remote)>;

  explicit GtkApplicationShell(const std::string& applicationId);
  ~GtkApplicationShell();
  GtkApplicationShell(const GtkApplicationShell&) = delete;
  GtkApplicationShell& operator=(const GtkApplicationShell&) = delete;

  // Why later invocations could not reach a running engine: no session bus
  // to find it on. Nothing when a bus answers. The bus is never started on
  // demand: one started here would be a different bus from the engine's.
  static std::optional<std::string> sessionBusProblem();

  // Runs the application until it ends; returns the process exit status.
  int run(int argc, char** argv, CommandLineHandler handler);
  // Connects the window's states to `delegate` (both borrowed; they must
  // outlive the shell's run or be detached first).
  void attach(ApplicationDelegate& delegate, GtkNativeWindow& window);
  void detach();
  // How long the engine may take to end once told to, whatever the run loop
  // has queued: within a second of the signal, leaving room for the turn of
  // the loop that notices it. Past it the process ends without the rest of
  // its tear-down.
  static constexpr std::chrono::milliseconds kTerminationLimit{750};

  // The termination path: tells the delegate, then ends the loop, within
  // kTerminationLimit.
  void terminate();
  // Runs `before`, then terminate(), after `delay`, ahead of other work
  // queued on the loop.
  void terminateAfter(std::chrono::milliseconds delay, std::function<void()> before);
  // The exit status of a run whose tear-down had to be cut short; the
  // shell's own status when unset.
  void setCutShortStatus(std::function<int()> status);
  // Ends the loop without telling the delegate (start-up failures).
  void quit(int status);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane::platform::gtk
