#include "PluginPage.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "E2eSupport.h"
#include "base/BUtility.h"
#include "bridge/PluginParser.h"
#include "plugins/BuiltinPlugins.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

fs::path resourceFolder() {
  const char* root = std::getenv("CORVANE_TEST_RESOURCES");
  return root != nullptr ? root : "resources";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kPagePrelude = R"JS(
  function finish(result) {
    if (window.testResult === undefined) window.testResult = String(result);
  }
  zodCorvane.cbError = function (opId, code, text) { finish('error ' + code + ' ' + text); };
)JS";

}  // namespace

PluginPage::PluginPage() : decider_(gtkPlatform()) {
  BUtility::setHomePath(home_.path());
  BUtility::setQuorelDocument(home_ / "Documents");
  BUtility::setResourcePath(resourceFolder());
  const fs::path dataFolder = home_ / "Documents" / "widgets" / "sample";
  fs::create_directories(dataFolder);
  fs::create_directories(home_ / "tmp");

  registerBuiltinPlugins(registry_);
  PluginParser parser;
  quorelJs_ = readFile(resourceFolder() / "zod" / "zod.js") + "\n" +
              parser.initPluginJS(resourceFolder() / "plugin.xml").value_or("");
  container_ =
      base::AppContainer::forEngine(home_.path(), resourceFolder(), resourceFolder() / "widget");
  services_.platform = &gtkPlatform();
  services_.container = &container_;
  services_.plugins = &registry_;
  services_.quorelJs = &quorelJs_;
  services_.navigationDelegate = &decider_;
  services_.widgetOfView = [dataFolder](const VAzazuzoView&) -> std::optional<WidgetPlace> {
    return WidgetPlace{dataFolder.string(), false};
  };
  services_.consoleSink = [](const platform::ConsoleMessage& line) {
    std::cout << "page: " << line.text << "\n";
  };
  view_ = std::make_unique<VAzazuzoView>(services_, kViewMain);
}

PluginPage::~PluginPage() {
  view_.reset();
  drainMainContext();
}

std::string PluginPage::run(const std::string& script, std::chrono::milliseconds limit) {
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
      "<script>window.zodOnload = function () {" +
      std::string(kPagePrelude) + script + "};</script></body></html>";
  view_->loadHtml(html, "file://" + (home_ / "index.html").string());
  std::string result;
  runUntil(
      [&] {
        result = view_
                     ->stringByEvaluatingJavaScriptFromString(
                         "window.testResult === undefined ? '' : String(window.testResult)")
                     .value_or("");
        return !result.empty();
      },
      limit);
  return result.empty() ? "no result" : result;
}

}  // namespace corvane::e2e
