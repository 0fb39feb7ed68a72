/*
 * Runs a test script inside a page and brings its result back as text. run() wraps the script in a
 * zodOnload handler, loads the page, and polls window.testResult until it is filled or the limit
 * passes.
 */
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

// Placed ahead of the script, so an error reported through cbError ends the wait at once instead
// of using up the limit.
constexpr const char* kPagePrelude = R"JS(
  function finish(result) {
    if (window.testResult === undefined) window.testResult = String(result);
  }
  zodCorvane.cbError = function (opId, code, text) { finish('error ' + code + ' ' + text); };
)JS";

}  // namespace

PluginPage::PluginPage() : engine_(home_.path(), testResources()) {
  view_ = std::make_unique<VAzazuzoView>(engine_.services(), kViewMain);
}

// The view goes first because it was built on engine_'s services; work it leaves in the main loop
// then runs while engine_ and home_ still exist.
PluginPage::~PluginPage() {
  view_.reset();
  drainMainContext();
}

std::string PluginPage::run(const std::string& script, std::chrono::milliseconds limit) {
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
      "<script>window.zodOnload = function () {" +
      std::string(kPagePrelude) + script + "};</script></body></html>";
  // The page lies in the application's documents, where the bridge counts
  // a local file as the widget's own.
  view_->loadHtml(html, "file://" + (home_ / "Documents" / "index.html").string());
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
  // An empty result cannot be told from none: a script calling finish('') also ends here after the
  // full limit.
  return result.empty() ? "no result" : result;
}

}  // namespace corvane::e2e
