/*
 * Gives the browser tests a whole browser on the test platform. The constructor lays out a small
 * bundle and home folder on disk, points BUtility at them and fills in the services; start() then
 * builds the controller on top of that. The accessors for containers, windows and views go through
 * the controller, so start() has to come first. A window from openWindow stays half open until the
 * test plays a page load or failure on its web view.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "platform/test/TestPlatform.h"
#include "support/EUExEcho.h"
#include "support/TempDir.h"
#include "widget/WWidgetMgr.h"

namespace corvane::testing {

inline const std::string kStateFront = kStateChangeFront;
inline const std::string kStateBehind = kStateChangeBehind;

// A running browser on the test platform: a bundle with a main widget, the
// controller and its widget manager. Tests call start() once they have
// adjusted the platform.
class BrowserFixture : public ::testing::Test {
 protected:
  BrowserFixture() {
    const auto bundle = folder / "Corvane.app";
    std::filesystem::create_directories(bundle / "widget");
    std::ofstream(bundle / "widget" / "config.xml")
        << "<widget appId='123' version='1.0'><content src='index.html'/></widget>";
    std::filesystem::create_directories(folder / "home" / "Documents");
    std::filesystem::create_directories(folder / "home" / "tmp");
    BUtility::setHomePath(folder / "home");
    BUtility::setQuorelDocument(folder / "home" / "Documents");
    BUtility::setResourcePath(bundle);
    BUtility::setQuorelDevMode("NO");
    registry.registerClass<EUExEcho>("EUExEcho");
    services.platform = &platform;
    services.plugins = &registry;
    services.quorelJs = &quorelJs;
    services.navigationDelegate = &decider;
  }
  // The controller goes before the members are destroyed, while the platform, plugins and widget
  // manager it was given still exist.
  ~BrowserFixture() override { ctrler.reset(); }

  void start() {
    ctrler = std::make_unique<VAzazuzoController>(services, platform.window());
    ctrler->setMwWgtMgr(&mgr);
    // The rule looks ctrler up at each call, so it follows a controller that a test has replaced
    // by resetting it and calling start() again.
    decider.protectedHistoryRule = [this](BridgeView& view,
                                          const platform::NavigationRequest& request) {
      return ctrler->keepProtectedHistory(view, request);
    };
    ctrler->loadView();
  }

  static platform::test::TestWebView& web(VAzazuzoView& view) {
    // The cast holds because services.platform is the TestPlatform, whose web views are
    // TestWebViews.
    return static_cast<platform::test::TestWebView&>(view.webView());
  }
  VAzazuzoWidgetContainer& widgets() { return *ctrler->brwWidgetContainer(); }
  VAzazuzoWindowContainer& rootContainer() { return *widgets().meRootBrwWndContainer; }
  VAzazuzoWindow& rootWindow() { return *rootContainer().meRootBrwWnd; }
  VAzazuzoView& rootView() { return *rootWindow().meBrwView; }

  // A window opened by name in `container`, waiting for its page like
  // zodWindow.open leaves it.
  VAzazuzoWindow& openWindow(VAzazuzoWindowContainer& container, const std::string& name,
                             int animiId = 0) {
    auto window = std::make_unique<VAzazuzoWindow>(ctrler->viewHost(), container.bounds(),
                                                   ctrler.get(), container.mwWgt, name);
    VAzazuzoWindow& placed = container.addWindow(std::move(window), name);
    // The container owns the window by now, so the settings go through the reference it returned.
    // The opening is marked twice, on the window and on the browser, and both marks must be gone
    // once the page has loaded or failed.
    placed.mOpenAnimiId = animiId;
    placed.mFlag |= kWndFlagOpening;
    ctrler->meBrw().setFlag(kBrwFlagOpeningWindow);
    return placed;
  }

  // Declared first and so destroyed last: the folder outlasts the members that may still use its
  // files.
  testing::TempDir folder;
  platform::test::TestPlatform platform;
  PluginRegistry registry;
  CBrowserWindow decider{platform};
  std::string quorelJs = "QJS";
  BrowserServices services;
  WWidgetMgr mgr;
  std::unique_ptr<VAzazuzoController> ctrler;
};

}  // namespace corvane::testing
