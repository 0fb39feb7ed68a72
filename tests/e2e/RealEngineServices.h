#pragma once

#include <filesystem>
#include <string>

#include "base/AppContainer.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"

namespace corvane::e2e {

// What a page view needs from the engine on the real platform, as the
// engine program sets it up: the built-in plugin table, the bridge script
// with the stubs of plugin.xml, the application's folders under `home`, and
// the page's console on standard output. Every page belongs to one widget
// whose data folder is Documents/widgets/sample.
class RealEngineServices {
 public:
  RealEngineServices(const std::filesystem::path& home, const std::filesystem::path& resources);
  RealEngineServices(const RealEngineServices&) = delete;
  RealEngineServices& operator=(const RealEngineServices&) = delete;

  BrowserServices& services() { return services_; }
  const std::filesystem::path& dataFolder() const { return dataFolder_; }

 private:
  std::filesystem::path dataFolder_;
  PluginRegistry registry_;
  CBrowserWindow decider_;
  std::string quorelJs_;
  base::AppContainer container_;
  BrowserServices services_;
};

}  // namespace corvane::e2e
