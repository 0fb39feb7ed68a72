#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/corvane/EUExCorvane.h"
#include "plugins/widget/EUExWidget.h"
#include "support/PluginHarness.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {

// A running browser whose pages have zodWidget and zodCorvane, with helpers
// to install widgets and to call the plugins from a page.
class WidgetPluginFixture : public BrowserFixture {
 protected:
  WidgetPluginFixture() {
    registry.registerClass<EUExWidget>("EUExWidget");
    registry.registerClass<EUExCorvane>("EUExCorvane");
    services.terminateApplication = [this] { ++terminations; };
  }

  std::filesystem::path documents() const { return folder / "home" / "Documents"; }

  static void writeConfig(const std::filesystem::path& widgetFolder, const std::string& appId,
                          const std::string& extra = "") {
    std::filesystem::create_directories(widgetFolder);
    std::ofstream(widgetFolder / "config.xml")
        << "<widget appId='" << appId << "' version='2.0'><name>w" << appId
        << "</name><content src='index.html'/>" << extra << "</widget>";
  }
  // A sub widget in the documents folder "widgets".
  void installSubWidget(const std::string& appId) {
    writeConfig(documents() / "widgets" / appId, appId);
  }

  // Sends a command from `view` as its page script would.
  void call(VAzazuzoView& view, const std::string& object, const std::string& method,
            const std::vector<std::string>& args = {}) {
    web(view).playCommand(commandUrl(object, method, args).substr(std::string("zod://").size()));
  }
  // The lines evaluated in `view` that contain `text`.
  std::vector<std::string> linesWith(VAzazuzoView& view, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : web(view).evaluated()) {
      if (line.find(text) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  }

  int terminations = 0;
};

}  // namespace corvane::testing
