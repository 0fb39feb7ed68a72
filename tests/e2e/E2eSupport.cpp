/*
 * Gives the tests one shared GtkPlatform, lets them wait on the GLib main loop, and records what a
 * web view and the window show. The platform is built on the first gtkPlatform() call and torn
 * down by a gtest environment after the last test. Nothing arrives unless the default main context
 * runs, so RecordedView::loadAndWait and waitForFrame both wait through runUntil. Screen::capture
 * waits for a frame first, then reads the saved screenshot back into pixels for at().
 */
#include "E2eSupport.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

class PlatformEnvironment : public ::testing::Environment {
 public:
  platform::gtk::GtkPlatform& platform() {
    if (!platform_) {
      folder_ = std::make_unique<testing::TempDir>();
      platform::gtk::GtkPlatformOptions options;
      options.settingsFile = *folder_ / "settings.json";
      options.applicationId = "org.corvane.e2e";
      options.window.title = "Corvane e2e";
      options.webDataDirectory = *folder_ / "web";
      platform_ = std::make_unique<platform::gtk::GtkPlatform>(std::move(options));
    }
    return *platform_;
  }
  void TearDown() override {
    // The platform goes first, since its settings and web data lie in the folder; the drain lets
    // events left by its destruction run before the folder is deleted.
    platform_.reset();
    drainMainContext();
    folder_.reset();
  }

 private:
  std::unique_ptr<testing::TempDir> folder_;
  std::unique_ptr<platform::gtk::GtkPlatform> platform_;
};

// gtest owns and deletes the object. Registering it from a static initialiser puts it in place
// before RUN_ALL_TESTS, which calls TearDown.
PlatformEnvironment* const environment =
    static_cast<PlatformEnvironment*>(::testing::AddGlobalTestEnvironment(new PlatformEnvironment));

}  // namespace

platform::gtk::GtkPlatform& gtkPlatform() {
  return environment->platform();
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The monotonic clock counts microseconds, hence the factor 1000.
  const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
  GMainContext* context = g_main_context_default();
  while (!done()) {
    if (g_get_monotonic_time() > deadline) {
      return false;
    }
    // Wakes at least every 50 ms so the deadline is seen on a quiet loop.
    GSource* tick = g_timeout_source_new(50);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    // When another event woke the loop, the tick is still attached; without this, unfired ticks
    // would pile up in the context.
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  return true;
}

void drainMainContext() {
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

RecordedView::RecordedView() : view(gtkPlatform().createWebView()) {
  // The hooks capture this, so the object must not be moved while view can still call them.
  view->onLoadStarted = [this] { ++started; };
  view->onLoadFinished = [this] { ++finished; };
  view->onLoadFailed = [this](const std::string& url, const std::string& message) {
    failures.emplace_back(url, message);
  };
  view->onConsoleMessage = [this](const platform::ConsoleMessage& message) {
    console.push_back(message.text);
    levels.push_back(message.level);
  };
  view->shouldStartMainDocument = [this](const std::string& url) {
    mainDocuments.push_back(url);
    return platform::PolicyDecision::Allow;
  };
  view->shouldStartLoad = [this](const platform::NavigationRequest& request) {
    navigations.push_back(request);
    if (decide) {
      return decide(request);
    }
    return request.url.rfind("zod:", 0) == 0 ? platform::PolicyDecision::Cancel
                                             : platform::PolicyDecision::Allow;
  };
}

bool RecordedView::loadAndWait(const std::string& html, const std::string& baseUrl) {
  // Counted from the present value, so an earlier load does not satisfy the wait.
  const int before = finished;
  view->loadHtml(html, baseUrl);
  return runUntil([&] { return finished > before; });
}

void waitForFrame() {
  GdkFrameClock* clock =
      gtk_widget_get_frame_clock(GTK_WIDGET(gtkPlatform().nativeWindow().gtkWindow()));
  // A window not yet realized has no frame clock, so there is no frame to wait for.
  if (!clock) {
    return;
  }
  bool painted = false;
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  runUntil([&] { return painted; }, std::chrono::seconds(5));
  // The handler writes to the local painted, so it must be gone before the function returns, also
  // after a timeout.
  g_signal_handler_disconnect(clock, handler);
}

bool Screen::capture() {
  pixels_.clear();
  waitForFrame();
  auto& window = gtkPlatform().nativeWindow();
  if (!window.saveScreenshot(file_.string())) {
    return false;
  }
  GdkTexture* texture = gdk_texture_new_from_filename(file_.c_str(), nullptr);
  if (!texture) {
    return false;
  }
  width_ = gdk_texture_get_width(texture);
  height_ = gdk_texture_get_height(texture);
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  gdk_texture_download(texture, pixels_.data(), static_cast<size_t>(width_) * 4);
  g_object_unref(texture);
  return true;
}

std::optional<Colour> Screen::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return std::nullopt;
  }
  // Native-endian ARGB32: B, G, R, A in memory here.
  const guint8* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Colour{p[2], p[1], p[0]};
}

std::filesystem::path testResources() {
  const char* root = std::getenv("CORVANE_TEST_RESOURCES");
  return root != nullptr ? root : "resources";
}

std::string fileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace corvane::e2e
