// Windows of the browser brought to the front on the real view tree: after a
// slide the new window's page covers its container exactly, in place.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "support/TempDir.h"
#include "widget/WWidgetMgr.h"

namespace corvane::e2e {
namespace {

std::string css(Colour c) {
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

std::string describe(const std::optional<Colour>& c) {
  return c ? css(*c) : std::string("outside the picture");
}

std::string solidPage(Colour c) {
  return "<!DOCTYPE html><html style='margin:0;height:100%;background:" + css(c) +
         "'><body style='margin:0;height:100%;background:" + css(c) + "'></body></html>";
}

// Where a view lies in the window.
platform::Rect absoluteFrame(const BViewNode& node) {
  platform::Rect frame = node.frame();
  for (const BViewNode* up = node.superview(); up != nullptr; up = up->superview()) {
    frame.x += up->frame().x;
    frame.y += up->frame().y;
  }
  return frame;
}

// The main widget's browser on the GTK platform, with its start page shown.
class WindowTransitionE2eTest : public ::testing::Test {
 protected:
  static constexpr Colour kRootColour{200, 0, 0};

  WindowTransitionE2eTest() : decider(gtkPlatform()) {
    const auto bundle = folder / "Corvane.app";
    std::filesystem::create_directories(bundle / "widget");
    std::ofstream(bundle / "widget" / "config.xml")
        << "<widget appId='123' version='1.0'><content src='index.html'/></widget>";
    std::ofstream(bundle / "widget" / "index.html") << solidPage(kRootColour);
    std::filesystem::create_directories(folder / "home" / "Documents");
    std::filesystem::create_directories(folder / "home" / "tmp");
    BUtility::setHomePath(folder / "home");
    BUtility::setQuorelDocument(folder / "home" / "Documents");
    BUtility::setResourcePath(bundle);
    BUtility::setQuorelDevMode("NO");
    services.platform = &gtkPlatform();
    services.plugins = &registry;
    services.quorelJs = &quorelJs;
    services.navigationDelegate = &decider;
  }
  ~WindowTransitionE2eTest() override {
    ctrler.reset();
    drainMainContext();
  }

  void SetUp() override {
    ctrler = std::make_unique<VAzazuzoController>(services, gtkPlatform().window());
    ctrler->setMwWgtMgr(&mgr);
    decider.protectedHistoryRule = [this](BridgeView& view,
                                          const platform::NavigationRequest& request) {
      return ctrler->keepProtectedHistory(view, request);
    };
    gtkPlatform().window().present();
    ctrler->loadView();
    ASSERT_TRUE(runUntil([&] { return !ctrler->isSplashShown(); }, std::chrono::seconds(60)))
        << "the start page never replaced the splash";
  }

  VAzazuzoWindowContainer& rootContainer() {
    return *ctrler->brwWidgetContainer()->meRootBrwWndContainer;
  }

  // Opens a window the way zodWindow.open leaves it, waiting for its page;
  // the page's end brings it to the front.
  VAzazuzoWindow& openWindow(const std::string& name, int animiId, Colour colour) {
    VAzazuzoWindowContainer& container = rootContainer();
    auto window = std::make_unique<VAzazuzoWindow>(ctrler->viewHost(), container.bounds(),
                                                   ctrler.get(), container.mwWgt, name);
    VAzazuzoWindow& placed = container.addWindow(std::move(window), name);
    placed.mOpenAnimiId = animiId;
    placed.mOpenAnimiDuration = 0.25;
    placed.mFlag |= kWndFlagOpening;
    ctrler->meBrw().setFlag(kBrwFlagOpeningWindow);
    const auto page = folder / (name + ".html");
    std::ofstream(page) << solidPage(colour);
    placed.meBrwView->loadWithUrl("file://" + page.string());
    return placed;
  }

  // Waits until every listed point shows `colour`; GTK and WebKit paint on
  // their own clocks, so one picture right after the animation may be stale.
  ::testing::AssertionResult showsEverywhere(const std::vector<std::pair<int, int>>& points,
                                             Colour colour) {
    Screen screen;
    const bool seen = runUntil(
        [&] {
          if (!screen.capture()) {
            return false;
          }
          for (const auto& [x, y] : points) {
            if (screen.at(x, y) != colour) {
              return false;
            }
          }
          return true;
        },
        std::chrono::seconds(20));
    if (seen) {
      return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure();
    failure << "expected " << css(colour) << "; ";
    for (const auto& [x, y] : points) {
      failure << "(" << x << "," << y << ") is " << describe(screen.at(x, y)) << "; ";
    }
    return failure;
  }

  testing::TempDir folder;
  PluginRegistry registry;
  CBrowserWindow decider;
  std::string quorelJs = "";
  BrowserServices services;
  WWidgetMgr mgr;
  std::unique_ptr<VAzazuzoController> ctrler;
};

TEST_F(WindowTransitionE2eTest, ASlidingWindowEndsCoveringItsContainerInPlace) {
  const platform::Rect area = absoluteFrame(rootContainer());
  ASSERT_GT(area.width, 20);
  ASSERT_GT(area.height, 20);
  const int left = static_cast<int>(area.x) + 3;
  const int top = static_cast<int>(area.y) + 3;
  const int right = static_cast<int>(area.x + area.width) - 4;
  const int bottom = static_cast<int>(area.y + area.height) - 4;
  const int midX = static_cast<int>(area.x + area.width / 2);
  const int midY = static_cast<int>(area.y + area.height / 2);
  // Corners and edge middles: a window left short of its place in any
  // direction leaves the page behind it showing at one of them.
  const std::vector<std::pair<int, int>> points = {
      {left, top},  {right, top},  {left, bottom}, {right, bottom}, {midX, midY},
      {left, midY}, {right, midY}, {midX, top},    {midX, bottom},
  };
  ASSERT_TRUE(showsEverywhere(points, kRootColour)) << "the start page";

  // Each direction, every new window over the last one in a different colour.
  const std::vector<std::pair<int, Colour>> slides = {
      {9, {0, 150, 0}}, {10, {0, 0, 220}}, {11, {230, 200, 0}}, {12, {120, 0, 160}}};
  for (const auto& [id, colour] : slides) {
    SCOPED_TRACE("transition " + std::to_string(id));
    VAzazuzoWindow& window = openWindow(std::string("w").append(std::to_string(id)), id, colour);
    ASSERT_TRUE(runUntil([&] { return rootContainer().aboveWindow() == &window; }))
        << "the window's page never brought it to the front";
    ASSERT_TRUE(runUntil([&] { return !rootContainer().isAnimating() && !window.isAnimating(); }))
        << "the transition never ended";
    EXPECT_EQ(ctrler->frontView(), window.meBrwView.get());
    EXPECT_TRUE(window.transform().isIdentity());
    EXPECT_EQ(window.frame(), rootContainer().bounds());
    EXPECT_TRUE(showsEverywhere(points, colour));
  }
}

}  // namespace
}  // namespace corvane::e2e
