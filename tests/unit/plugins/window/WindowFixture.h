#pragma once

#include <string>
#include <vector>

#include "bridge/EUExAction.h"
#include "bridge/EUExManager.h"
#include "plugins/window/EUExWindow.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {

// The main widget's browser on the test platform with zodWindow, its start
// page loaded at "file:///app/index.html".
class WindowFixture : public BrowserFixture {
 protected:
  void SetUp() override {
    registry.registerClass<EUExWindow>("EUExWindow");
    services.bundleInfo = [this](const std::string& key) -> std::optional<std::string> {
      auto it = info.find(key);
      return it == info.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    start();
    web(rootView()).playPageLoad("file:///app/index.html");
    web(rootView()).clearEvaluated();
  }

  // Calls zodWindow.<method> from the page in `view`, as its script would.
  void call(VAzazuzoView& view, const std::string& method,
            const std::vector<std::string>& args = {}) {
    EUExAction action;
    action.mClassName = "zodWindow";
    action.mMethodName = method;
    action.mArguments = args;
    view.meZOdManager().doAction(action);
  }

  // Opens a window from `from` and plays its page, as a page would.
  VAzazuzoWindow& openAndLoad(VAzazuzoView& from, const std::string& name,
                              const std::string& animiId = "0") {
    call(from, "open", {name, "0", name + ".html", animiId});
    VAzazuzoWindow* window = rootContainer().brwWndForKey(name);
    EXPECT_NE(window, nullptr) << name;
    web(*window->meBrwView).playPageLoad("file:///app/" + name + ".html");
    platform.loop.advance(std::chrono::seconds(1));
    return *window;
  }

  // Lines evaluated in a view since the last look, then forgotten.
  std::vector<std::string> taken(VAzazuzoView& view) {
    auto lines = web(view).evaluated();
    web(view).clearEvaluated();
    return lines;
  }

  std::map<std::string, std::string> info;
};

}  // namespace corvane::testing
