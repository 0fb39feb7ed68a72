#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::e2e {

// Real pointer and keyboard input for a window on the test's X server. GTK
// cannot make input events itself; the X server's XTest extension can, and
// xdotool drives it. Points are in the window's own coordinates.
class RealInput {
 public:
  // The visible window titled exactly `title`, once it has appeared.
  static std::optional<RealInput> findWindow(const std::string& title,
                                             std::chrono::milliseconds limit);

  // A press and release at (x, y).
  bool click(int x, int y) const;
  // Presses the first button at (x, y), holds it for `duration` without
  // moving, and lets go.
  bool hold(int x, int y, std::chrono::milliseconds duration) const;
  // Presses at `from`, moves through `via` in order (pausing between the
  // steps so that each arrives as its own motion), releases at the last point.
  bool drag(int fromX, int fromY, const std::vector<std::pair<int, int>>& via) const;
  // Gives the window the keyboard focus and presses a key combination in
  // xdotool's notation, e.g. "ctrl+Left".
  bool key(const std::string& combination) const;
  enum class Wheel { Up, Down };
  // Turns the wheel `notches` times, one notch at a time, with the pointer
  // at (x, y).
  bool wheel(int x, int y, Wheel direction, int notches) const;
  // Gives the window the keyboard focus and types `text` key by key.
  bool type(const std::string& text) const;
  // Resizes the window as a user dragging its edge would.
  bool resize(int width, int height) const;
  // The X window id, in decimal.
  const std::string& id() const { return windowId_; }

 private:
  explicit RealInput(std::string windowId) : windowId_(std::move(windowId)) {}

  std::string windowId_;
};

// A program run in the background with its standard output and error in
// files, so that a test can wait for lines while it drives the program.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    const std::filesystem::path& outputFolder);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits until `text` appears in the standard output; false after `limit`.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit) const;
  // Waits for the program to end by itself; its exit status, or absent when
  // it did not end within `limit` or was ended by a signal.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  std::string output() const;
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// The whole text of a file; empty when it cannot be read.
std::string readText(const std::filesystem::path& file);

// Checks `condition` every few milliseconds until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace corvane::e2e
