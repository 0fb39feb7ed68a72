#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "platform/test/TestPlatform.h"
#include "support/TempDir.h"

namespace corvane::testing {

// Percent-escapes every byte outside the unreserved set, as the page's
// bridge script does for command arguments.
std::string escapeArgument(const std::string& text);
// The command URL page script navigates to for a call.
std::string commandUrl(const std::string& object, const std::string& method,
                       const std::vector<std::string>& args);

// One page view on the test platform with a fresh home folder ("Documents",
// "tmp" and a bundle folder "Corvane.app"), ready to receive commands.
// The view's page is `pageUrl` (a file in the main widget by default) and
// its widget is the main widget with the data folder Documents/apps/<appId>.
class PluginHarness {
 public:
  PluginHarness();
  ~PluginHarness();

  // Registers a plugin class before calling it.
  template <class Plugin>
  void registerPlugin(const std::string& className) {
    registry.registerClass<Plugin>(className);
  }

  // Sends one command as page script would; returns the lines evaluated in
  // the page while it ran (the take of the page's queue first).
  std::vector<std::string> call(const std::string& object, const std::string& method,
                                const std::vector<std::string>& args = {});
  // Lines evaluated since the last call() or takeEvaluated().
  std::vector<std::string> takeEvaluated();
  // Plays a new page load in the view (cleans the plugins).
  void loadPage(const std::string& url);
  // Replaces the view with a new one showing the same page, as after a
  // restart of the engine: every plugin object is gone, files and settings
  // stay.
  void replaceView();

  platform::test::TestWebView& web();
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path documents() const { return home_.path() / "Documents"; }
  std::filesystem::path bundle() const { return home_.path() / "Corvane.app"; }
  std::filesystem::path widgetDataFolder() const { return documents() / "apps" / appId; }

  std::string appId = "11111111";
  TempDir home_;
  platform::test::TestPlatform platform;
  base::AppContainer container;
  PluginRegistry registry;
  CBrowserWindow decider{platform};
  std::string quorelJs;
  BrowserServices services;
  std::unique_ptr<VAzazuzoView> view;

 private:
  size_t consumed_ = 0;
};

}  // namespace corvane::testing
