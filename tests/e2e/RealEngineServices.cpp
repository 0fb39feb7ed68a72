/*
 * Assembles the BrowserServices that page views are built with, all in the constructor. The
 * services point into this object's own members, so it must outlive the views that use them.
 */
#include "RealEngineServices.h"

#include <iostream>

#include "E2eSupport.h"
#include "base/BUtility.h"
#include "bridge/PluginParser.h"
#include "plugins/BuiltinPlugins.h"

namespace corvane::e2e {

namespace fs = std::filesystem;

RealEngineServices::RealEngineServices(const fs::path& home, const fs::path& resources)
    : dataFolder_(home / "Documents" / "widgets" / "sample"), decider_(gtkPlatform()) {
  // These paths are set through BUtility, not kept in this object, so another instance with a
  // different home replaces them.
  BUtility::setHomePath(home);
  BUtility::setQuorelDocument(home / "Documents");
  BUtility::setResourcePath(resources);
  fs::create_directories(dataFolder_);
  fs::create_directories(home / "tmp");

  registerBuiltinPlugins(registry_);
  // The bridge script comes first and the stubs after it; when plugin.xml yields no stubs, the
  // script stands alone.
  quorelJs_ = fileContents(resources / "zod" / "zod.js") + "\n" +
              PluginParser().initPluginJS(resources / "plugin.xml").value_or("");
  container_ = base::AppContainer::forEngine(home, resources, resources / "widget");
  services_.platform = &gtkPlatform();
  services_.container = &container_;
  services_.plugins = &registry_;
  services_.quorelJs = &quorelJs_;
  services_.navigationDelegate = &decider_;
  // The lambda holds its own copy of the folder and ignores which view asks.
  services_.widgetOfView = [folder =
                                dataFolder_](const VAzazuzoView&) -> std::optional<WidgetPlace> {
    return WidgetPlace{folder.string(), false};
  };
  services_.consoleSink = [](const platform::ConsoleMessage& line) {
    std::cout << "page: " << line.text << "\n";
  };
}

}  // namespace corvane::e2e
