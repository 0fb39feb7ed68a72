#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/WebView.h"
#include "platform/gtk/GtkPlatform.h"
#include "support/TempDir.h"

namespace corvane::e2e {

// The one platform of this test program, as the engine has one. It is made
// on first use and torn down after the last test.
platform::gtk::GtkPlatform& gtkPlatform();

// The engine's resource folder the tests read: CORVANE_TEST_RESOURCES, or
// "resources" under the working folder.
std::filesystem::path testResources();
// The bytes of a file; empty when it cannot be read.
std::string fileContents(const std::filesystem::path& path);

// Runs the default main context until `done` holds. False when it did not
// happen within `limit`: a guard against hanging, not a measurement.
bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs the main context until every event already due has been handled.
void drainMainContext();

// A web view with every hook recorded. Navigations to the "zod" scheme are
// cancelled, as the engine does with its commands; the rest are allowed.
struct RecordedView {
  RecordedView();

  // Loads `html` at `baseUrl` and waits for it to finish.
  bool loadAndWait(const std::string& html, const std::string& baseUrl);

  std::unique_ptr<platform::WebView> view;
  int started = 0;
  int finished = 0;
  std::vector<std::pair<std::string, std::string>> failures;
  std::vector<platform::NavigationRequest> navigations;
  // Addresses the main document started loading, as asked of the engine.
  std::vector<std::string> mainDocuments;
  std::vector<std::string> console;
  std::vector<platform::ConsoleLevel> levels;
  std::function<platform::PolicyDecision(const platform::NavigationRequest&)> decide;
};

struct Colour {
  guint8 r, g, b;
  bool operator==(const Colour&) const = default;
};

// Runs the main context until the window has laid out and painted a frame
// begun after now. A picture taken while a change still waits for layout
// may show the changed view not at all, which would pass any check that a
// view is gone.
void waitForFrame();

// What the window shows, read back from its screenshot.
class Screen {
 public:
  // Waits for a painted frame, then takes the picture.
  bool capture();
  // The colour at (x, y); absent outside the picture.
  std::optional<Colour> at(int x, int y) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  testing::TempDir folder_;
  std::filesystem::path file_ = folder_ / "screen.png";
  std::vector<guint8> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace corvane::e2e
