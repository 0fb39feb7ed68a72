#include "E2eSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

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
      options.windowTitle = "Corvane e2e";
      options.webDataDirectory = *folder_ / "web";
      platform_ = std::make_unique<platform::gtk::GtkPlatform>(std::move(options));
    }
    return *platform_;
  }
  void TearDown() override {
    platform_.reset();
    drainMainContext();
    folder_.reset();
  }

 private:
  std::unique_ptr<testing::TempDir> folder_;
  std::unique_ptr<platform::gtk::GtkPlatform> platform_;
};

PlatformEnvironment* const environment =
    static_cast<PlatformEnvironment*>(::testing::AddGlobalTestEnvironment(new PlatformEnvironment));

}  // namespace

platform::gtk::GtkPlatform& gtkPlatform() {
  return environment->platform();
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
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
  view->onLoadStarted = [this] { ++started; };
  view->onLoadFinished = [this] { ++finished; };
  view->onLoadFailed = [this](const std::string& url, const std::string& message) {
    failures.emplace_back(url, message);
  };
  view->onConsoleMessage = [this](const std::string& message) { console.push_back(message); };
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
  const int before = finished;
  view->loadHtml(html, baseUrl);
  return runUntil([&] { return finished > before; });
}

}  // namespace corvane::e2e
