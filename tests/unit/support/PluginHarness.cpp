/*
 * Builds a page view on a test platform over a temporary home folder, plays commands into it as
 * URLs and gives back the script lines the page evaluated. The constructor lays out folders and
 * paths first, then the services, then the view that uses them. An index into the web view's list
 * of evaluated lines separates new lines from those already handed out.
 */
#include "support/PluginHarness.h"

#include <system_error>

namespace corvane::testing {

std::string escapeArgument(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble first: a space, 0x20, becomes %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string commandUrl(const std::string& object, const std::string& method,
                       const std::vector<std::string>& args) {
  std::string url = "zod://" + object + "." + method + "/";
  for (size_t i = 0; i < args.size(); ++i) {
    url += (i == 0 ? "?" : "&");
    url += escapeArgument(args[i]);
  }
  return url;
}

PluginHarness::PluginHarness() {
  std::error_code ec;
  std::filesystem::create_directories(documents(), ec);
  std::filesystem::create_directories(home_.path() / "tmp", ec);
  std::filesystem::create_directories(bundle() / "widget" / "wgtRes", ec);
  BUtility::setHomePath(home_.path());
  BUtility::setQuorelDocument(documents());
  BUtility::setResourcePath(bundle());

  container = base::AppContainer::forEngine(home_.path(), bundle(), bundle() / "widget");
  services.platform = &platform;
  services.container = &container;
  services.plugins = &registry;
  services.quorelJs = &quorelJs;
  services.navigationDelegate = &decider;
  // The folder is worked out and created at each query, so a changed appId counts from the next
  // one.
  services.widgetOfView = [this](const VAzazuzoView&) -> std::optional<WidgetPlace> {
    std::error_code error;
    std::filesystem::create_directories(widgetDataFolder(), error);
    return WidgetPlace{widgetDataFolder().string(), true};
  };
  view = std::make_unique<VAzazuzoView>(services, kViewMain);
  loadPage("file://" + (bundle() / "widget" / "index.html").string());
  // Drops the lines of the first page load, so that a test starts with none pending.
  takeEvaluated();
}

PluginHarness::~PluginHarness() {
  view.reset();
}

platform::test::TestWebView& PluginHarness::web() {
  return static_cast<platform::test::TestWebView&>(view->webView());
}

std::vector<std::string> PluginHarness::call(const std::string& object, const std::string& method,
                                             const std::vector<std::string>& args) {
  // Discards lines left from earlier, so that the result holds only what this command caused.
  takeEvaluated();
  web().playCommand(commandUrl(object, method, args).substr(std::string("zod://").size()));
  return takeEvaluated();
}

std::vector<std::string> PluginHarness::takeEvaluated() {
  const auto& all = web().evaluated();
  std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(consumed_), all.end());
  consumed_ = all.size();
  return fresh;
}

void PluginHarness::loadPage(const std::string& url) {
  web().playPageLoad(url);
}

void PluginHarness::replaceView() {
  const std::string url = web().currentUrl();
  view.reset();
  view = std::make_unique<VAzazuzoView>(services, kViewMain);
  // The new web view starts its own list of evaluated lines, so an index kept from the old one
  // would point past its end.
  consumed_ = 0;
  loadPage(url);
  takeEvaluated();
}

}  // namespace corvane::testing
