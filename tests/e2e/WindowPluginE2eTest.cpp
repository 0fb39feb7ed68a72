// zodWindow end to end: real pages in the real web view call the engine's
// own stubs to open, close and step through windows, show sibling strips
// and lay a popover over their page, and check what they hear back.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "LocalHttpServer.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginParser.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "plugins/BuiltinPlugins.h"
#include "plugins/window/AdvertisementUrl.h"
#include "support/TempDir.h"
#include "widget/WWidgetMgr.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives for example "rgb(0,150,0)". It holds no quotes, so it fits inside a quoted style
// attribute; the failure messages use it too.
std::string css(Colour c) {
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A page in one colour that records what the engine tells it in
// window.events: its state changes, the strips shown, getState's answer.
std::string recordingPage(Colour colour) {
  // The markup has single quotes and no line breaks or backslashes, so a test can put the whole
  // page inside a double-quoted script string; keep it that way. The events list exists as soon as
  // the script is read, while loadSize is set later, in zodOnload.
  return "<!DOCTYPE html><html style='margin:0;height:100%;background:" + css(colour) +
         "'><body style='margin:0;height:100%'><script>"
         "window.events = [];"
         "window.zodOnshow = function (n) { events.push('show' + n); };"
         "window.zodOnload = function () {"
         "  window.loadSize = innerWidth + 'x' + innerHeight;"
         "  zodWindow.onStateChange = function (s) { events.push('state' + s); };"
         "  zodWindow.cbGetState = function (op, type, s) { events.push('getState' + s); };"
         "};"
         "</script></body></html>";
}

// A frame is relative to its superview, so the origins of all ancestors are added up: a node at
// (10,20) in a parent at (5,50) lands at (15,70). The size stays as it is, and transforms are not
// taken into account.
platform::Rect absoluteFrame(const BViewNode& node) {
  platform::Rect frame = node.frame();
  for (const BViewNode* up = node.superview(); up != nullptr; up = up->superview()) {
    frame.x += up->frame().x;
    frame.y += up->frame().y;
  }
  return frame;
}

// Runs the engine's controller inside the test process, so a test can send script into a page and
// also look at the window and view objects behind it. Pages answer while the main loop runs, so a
// test waits with runUntil for a condition instead of checking straight after a call.
class WindowPluginE2eTest : public ::testing::Test {
 protected:
  static constexpr Colour kRootColour{200, 0, 0};
  // Handed to the engine through bundleInfo and expected again in the advertisement's address.
  static constexpr const char* kDigestText = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

  // Lays out a small application on disk and fills in the services. These hold pointers to members
  // of the fixture (registry, quorelJs, decider), so those must outlive the controller.
  WindowPluginE2eTest() : decider(gtkPlatform()) {
    widgetFolder = folder / "Corvane.app" / "widget";
    fs::create_directories(widgetFolder);
    // The advertisement test expects the app id 123 in the address the engine builds.
    std::ofstream(widgetFolder / "config.xml")
        << "<widget appId='123' version='1.0'><content src='index.html'/></widget>";
    std::ofstream(widgetFolder / "index.html") << recordingPage(kRootColour);
    std::ofstream(widgetFolder / "w1.html") << recordingPage({0, 150, 0});
    fs::create_directories(folder / "home" / "Documents");
    fs::create_directories(folder / "home" / "tmp");
    // These paths are set through static calls and not on an object of this fixture, so every test
    // points them at its own temporary folder again.
    BUtility::setHomePath(folder / "home");
    BUtility::setQuorelDocument(folder / "home" / "Documents");
    BUtility::setResourcePath(folder / "Corvane.app");
    BUtility::setQuorelDevMode("NO");
    registerBuiltinPlugins(registry);
    // The script is zod.js followed by the stubs generated from plugin.xml. If the parser yields
    // nothing, zod.js is all there is.
    quorelJs = fileContents(testResources() / "zod" / "zod.js") + "\n" +
               PluginParser().initPluginJS(testResources() / "plugin.xml").value_or("");
    services.platform = &gtkPlatform();
    services.plugins = &registry;
    services.quorelJs = &quorelJs;
    services.navigationDelegate = &decider;
    // Answers the two advertisement keys and reports any other key as absent. The server's address
    // is asked for at the time of the call.
    services.bundleInfo = [this](const std::string& key) -> std::optional<std::string> {
      if (key == "ad_server_url") {
        return adServer.url("");
      }
      if (key == "ad_digest_text") {
        return std::string(kDigestText);
      }
      return std::nullopt;
    };
    // Every console line is echoed to the test's output; errors are also kept, so that a test can
    // demand there were none.
    services.consoleSink = [this](const platform::ConsoleMessage& line) {
      std::cout << "page: " << line.text << "\n";
      if (line.level == platform::ConsoleLevel::Error) {
        pageErrors.push_back(line.text);
      }
    };
  }
  ~WindowPluginE2eTest() override {
    // The controller goes first, while the members it points to still exist. Draining the main
    // loop then lets callbacks that are still queued run before those members are destroyed.
    ctrler.reset();
    drainMainContext();
  }

  void SetUp() override {
    // This stands in SetUp and not in the constructor because a failed ASSERT has to return from
    // the function, which the macro cannot do in a constructor.
    ctrler = std::make_unique<VAzazuzoController>(services, gtkPlatform().window());
    ctrler->setMwWgtMgr(&mgr);
    gtkPlatform().window().present();
    ctrler->loadView();
    // Two waits are needed: the splash going away does not yet mean that the page's own script has
    // run.
    ASSERT_TRUE(runUntil([&] { return !ctrler->isSplashShown(); }, 60s))
        << "the start page never replaced the splash";
    ASSERT_TRUE(runUntil([&] { return hasEvents(rootView()); })) << "the start page never ran";
  }

  VAzazuzoWindowContainer& rootContainer() {
    return *ctrler->brwWidgetContainer()->meRootBrwWndContainer;
  }
  VAzazuzoView& rootView() { return *rootContainer().meRootBrwWnd->meBrwView; }

  bool hasEvents(VAzazuzoView& view) {
    // The script's answer is optional; a page that gives none compares unequal to "true" and so
    // counts as not ready.
    return view.stringByEvaluatingJavaScriptFromString("String(Array.isArray(window.events))") ==
           "true";
  }
  // What the page recorded, joined by ",".
  std::string events(VAzazuzoView& view) {
    // A page without the list gives an empty string, the same as a page that has recorded nothing.
    return view
        .stringByEvaluatingJavaScriptFromString(
            "Array.isArray(window.events) ? events.join(',') : ''")
        .value_or("");
  }
  // Runs script in the page, as the page itself would.
  void inPage(VAzazuzoView& view, const std::string& script) { view.evaluateScript(script); }

  // Waits until the page's records are exactly `expected`.
  ::testing::AssertionResult recorded(VAzazuzoView& view, const std::string& expected) {
    // The whole record is compared, so an unexpected extra event fails too. Records pile up until
    // clearEvents: after state1 and a getState call the text is "state1,getState1".
    if (runUntil([&] { return events(view) == expected; }, 20s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "recorded '" << events(view) << "', expected '" << expected << "'";
  }
  // The page's handlers look up events by name when they run, so they go on recording into the new
  // list.
  void clearEvents(VAzazuzoView& view) { inPage(view, "window.events = [];"); }

  // Waits for `name` to be the window in front, its transition ended.
  VAzazuzoWindow* frontWindowNamed(const std::string& name) {
    // The name is looked up again at every poll, since the window may not exist yet. The result is
    // null when, at the end, there is no such window or another one is in front; callers must
    // check it.
    VAzazuzoWindow* window = nullptr;
    runUntil([&] {
      window = rootContainer().brwWndForKey(name);
      return window != nullptr && rootContainer().aboveWindow() == window &&
             !rootContainer().isAnimating() && !window->isAnimating();
    });
    return window != nullptr && rootContainer().aboveWindow() == window ? window : nullptr;
  }

  testing::TempDir folder;
  LocalHttpServer adServer;
  fs::path widgetFolder;
  PluginRegistry registry;
  CBrowserWindow decider;
  std::string quorelJs;
  BrowserServices services;
  WWidgetMgr mgr;
  std::unique_ptr<VAzazuzoController> ctrler;
  // Errors any page printed in its console.
  std::vector<std::string> pageErrors;
};

// Builds the chain root, w1, w2, steps back and forward along it and closes its end. The records
// are cleared between steps so that each expected text covers one step.
TEST_F(WindowPluginE2eTest, WindowsOpenCloseAndStepAlongTheChain) {
  // An address, sliding in from the right.
  inPage(rootView(), "zodWindow.open('w1', '0', 'w1.html', '10', '', '', '0', '300');");
  VAzazuzoWindow* w1 = frontWindowNamed("w1");
  ASSERT_NE(w1, nullptr) << "w1 never came to the front";
  VAzazuzoView& page1 = *w1->meBrwView;
  // A page hears state 1 when another window covers its own and state 0 when its window is in
  // front; getState below answers with the same numbers.
  EXPECT_TRUE(recorded(rootView(), "state1"));
  EXPECT_TRUE(recorded(page1, "state0"));

  inPage(rootView(), "zodWindow.getState();");
  inPage(page1, "zodWindow.getState();");
  EXPECT_TRUE(recorded(rootView(), "state1,getState1"));
  EXPECT_TRUE(recorded(page1, "state0,getState0"));
  clearEvents(rootView());
  clearEvents(page1);

  // HTML text, cross-fading in.
  const std::string html = recordingPage({0, 0, 220});
  // The second argument '1' says that the third is HTML text, where '0' above made it a page to
  // load. The text sits in double quotes, which works because recordingPage uses none.
  inPage(page1, "zodWindow.open('w2', '1', " + std::string("\"") + html + "\", '5');");
  VAzazuzoWindow* w2 = frontWindowNamed("w2");
  ASSERT_NE(w2, nullptr) << "w2 never came to the front";
  VAzazuzoView& page2 = *w2->meBrwView;
  EXPECT_TRUE(recorded(page1, "state1"));
  EXPECT_TRUE(recorded(page2, "state0"));
  clearEvents(page1);
  clearEvents(page2);

  // Script reaches another window's page.
  inPage(rootView(), "zodWindow.evaluateScript('w2', '0', 'events.push(\"fromRoot\")');");
  EXPECT_TRUE(recorded(page2, "fromRoot"));
  clearEvents(page2);

  // Along the chain and back.
  inPage(page2, "zodWindow.windowBack('0', '');");
  // Comparing the pointers shows that stepping back brought the same window forward and did not
  // build a new one.
  ASSERT_EQ(frontWindowNamed("w1"), w1);
  EXPECT_TRUE(recorded(page1, "state0"));
  EXPECT_TRUE(recorded(page2, "state1"));
  clearEvents(page1);
  clearEvents(page2);
  inPage(page1, "zodWindow.windowForward('0', '');");
  ASSERT_EQ(frontWindowNamed("w2"), w2);
  EXPECT_TRUE(recorded(page2, "state0"));
  clearEvents(page1);

  // Closing runs the reverse of the fade on its way out; w1 is in front.
  inPage(page2, "zodWindow.close('-1', '300');");
  // The name disappears while the closing transition is still running, so the next check has to
  // follow at once, within its 300 ms.
  ASSERT_TRUE(runUntil([&] { return rootContainer().brwWndForKey("w2") == nullptr; }));
  EXPECT_TRUE(rootContainer().isAnimating()) << "the window left without its transition";
  ASSERT_EQ(frontWindowNamed("w1"), w1);
  EXPECT_TRUE(recorded(page1, "state0"));
  // The closed window has also left the view tree; what stays is the root window and w1.
  EXPECT_EQ(rootContainer().subviews().size(), 2u);
}

TEST_F(WindowPluginE2eTest, PagesMeasureTheirWindowWhenTheyLoad) {
  // A page that lays itself out in zodOnload must see the size it shows at,
  // though its window comes in only once the page has loaded.
  const auto sizeOf = [](const BViewNode& node) {
    // The numbers are cut to whole points and joined by "x" to match the text recordingPage builds
    // from innerWidth and innerHeight.
    return std::to_string(static_cast<int>(node.frame().width)) + "x" +
           std::to_string(static_cast<int>(node.frame().height));
  };
  const auto loadSize = [](VAzazuzoView& view) {
    // If zodOnload has not run, this gives "undefined", which matches no size.
    return view.stringByEvaluatingJavaScriptFromString("String(window.loadSize)").value_or("");
  };
  EXPECT_EQ(loadSize(rootView()), sizeOf(rootView())) << "the start page";
  inPage(rootView(), "zodWindow.open('w1', '0', 'w1.html', '0', '', '', '0', '0');");
  VAzazuzoWindow* w1 = frontWindowNamed("w1");
  ASSERT_NE(w1, nullptr) << "w1 never came to the front";
  EXPECT_EQ(loadSize(*w1->meBrwView), sizeOf(*w1->meBrwView)) << "a new window";
  inPage(*w1->meBrwView, "zodWindow.close('0', '0');");
  // The closed window must be gone before the next one is opened, or its view would not yet be
  // there to be taken again.
  ASSERT_TRUE(runUntil([&] { return rootContainer().brwWndForKey("w1") == nullptr; }));
  // The next window takes the closed one's view from the reuse pool.
  inPage(rootView(), "zodWindow.open('w3', '0', 'w1.html', '0', '', '', '0', '0');");
  VAzazuzoWindow* w3 = frontWindowNamed("w3");
  ASSERT_NE(w3, nullptr) << "w3 never came to the front";
  EXPECT_EQ(loadSize(*w3->meBrwView), sizeOf(*w3->meBrwView)) << "a window from the pool";
}

// Opens a top and a bottom strip, shows them with one call, and sends script to one of them.
TEST_F(WindowPluginE2eTest, StripsShowTogetherAndHearScript) {
  const std::string strip =
      "<html><body style='margin:0'><div style='height:30px'>strip</div></body></html>";
  // The first argument is the place: '1' for the top strip, '2' for the bottom one. The top strip
  // asks for a height of 40; the bottom one leaves it empty and takes the height of its content.
  inPage(rootView(), "zodWindow.openSlibing('1', '1', '', \"" + strip +
                         "\", '', '40');"
                         "zodWindow.openSlibing('2', '1', '', \"" +
                         strip + "\", '', '');");
  VAzazuzoWindow& root = *rootContainer().meRootBrwWnd;
  // Both views are null until the page's calls arrive, so each is tested before its flags are
  // read.
  ASSERT_TRUE(runUntil([&] {
    return root.meTopSlibingBrwView && root.meBottomSlibingBrwView &&
           (root.meTopSlibingBrwView->mFlag & kViewFlagPageLoaded) != 0 &&
           (root.meBottomSlibingBrwView->mFlag & kViewFlagPageLoaded) != 0;
  })) << "the strips never loaded";
  // Opening a strip loads its page but does not yet put it into the window.
  EXPECT_EQ(root.meTopSlibingBrwView->superview(), nullptr);
  clearEvents(rootView());

  // Here '2' does not pick out the bottom strip as it does in openSlibing: both come in, and the
  // page hears of the top one first.
  inPage(rootView(), "zodWindow.showSlibing('2');");
  EXPECT_TRUE(recorded(rootView(), "show1,show2"));
  EXPECT_EQ(root.meTopSlibingBrwView->superview(), &root);
  EXPECT_EQ(root.meBottomSlibingBrwView->superview(), &root);
  // The bottom strip fitted itself to its 30-point content.
  EXPECT_GE(root.meBottomSlibingBrwView->frame().height, 30);
  // The upper bound catches a strip that took some larger height instead of fitting its content.
  EXPECT_LT(root.meBottomSlibingBrwView->frame().height, 60);

  // An empty name means the calling page's own window, and '1' its top strip, where '0' in the
  // first test addressed the window's main page.
  inPage(rootView(), "zodWindow.evaluateScript('', '1', 'window.heard = \"top\"');");
  VAzazuzoView& top = *root.meTopSlibingBrwView;
  EXPECT_TRUE(runUntil(
      [&] { return top.stringByEvaluatingJavaScriptFromString("String(window.heard)") == "top"; }));
}

// Checks a popover twice: in the view tree, then on the screen by the colour of points on both
// sides of its edges.
TEST_F(WindowPluginE2eTest, APopoverOfHtmlTextLiesAtItsRectangle) {
  const Colour blue{0, 0, 220};
  const std::string html = "<html style='margin:0;height:100%;background:" + css(blue) +
                           "'><body style='margin:0'></body></html>";
  // The numbers are x 40, y 60, width 100 and height 80, so the popover ends at 140 both across
  // and down. Of the points below, 136 is therefore inside and 144 outside, and on the near sides
  // 43 and 63 are inside while 36 and 56 are not.
  inPage(rootView(),
         "zodWindow.openPopover('pop', '1', '', \"" + html + "\", '40', '60', '100', '80');");
  VAzazuzoWindow& root = *rootContainer().meRootBrwWnd;
  ASSERT_TRUE(runUntil([&] {
    VAzazuzoView* pop = root.popBrwViewForKey("pop");
    return pop != nullptr && pop->superview() == &root;
  })) << "the popover never showed";
  const platform::Rect area = absoluteFrame(root);
  const int x0 = static_cast<int>(area.x);
  const int y0 = static_cast<int>(area.y);
  // Inside the rectangle near its corners, and just outside it.
  const std::vector<std::pair<std::pair<int, int>, Colour>> points = {
      {{x0 + 43, y0 + 63}, blue},          {{x0 + 136, y0 + 136}, blue},
      {{x0 + 90, y0 + 100}, blue},         {{x0 + 36, y0 + 100}, kRootColour},
      {{x0 + 144, y0 + 100}, kRootColour}, {{x0 + 90, y0 + 56}, kRootColour},
      {{x0 + 90, y0 + 144}, kRootColour},
  };
  Screen screen;
  // A view in the tree may not be painted yet, so the screen is captured again until all points
  // are right in one and the same picture.
  const bool seen = runUntil(
      [&] {
        if (!screen.capture()) {
          return false;
        }
        for (const auto& [point, colour] : points) {
          if (screen.at(point.first, point.second) != colour) {
            return false;
          }
        }
        return true;
      },
      20s);
  // Goes through the points again on the last capture, so that a failure names the point and the
  // colour found there; a point outside the capture has no colour.
  for (const auto& [point, colour] : points) {
    auto seenColour = screen.at(point.first, point.second);
    EXPECT_TRUE(seenColour == colour) << "(" << point.first << "," << point.second << ") "
                                      << (seenColour ? css(*seenColour) : "outside");
  }
  EXPECT_TRUE(seen);
}

// A popover closed while its page's 4-second animation shrinks it to a
// third goes to the reuse pool; the next popover gets that view back at its
// full size and standing still, and neither the close nor the reuse prints
// an error into a page's console.
TEST_F(WindowPluginE2eTest, APopoverClosedMidAnimationComesBackCleanAndQuiet) {
  const Colour blue{0, 0, 220};
  std::ofstream(widgetFolder / "pop.html") << recordingPage(blue);
  VAzazuzoWindow& root = *rootContainer().meRootBrwWnd;
  // Runs the main loop for a while.
  auto pause = [](std::chrono::milliseconds time) { runUntil([] { return false; }, time); };
  // Waits for the popover to be in the window and for its page's script to have run, since the
  // test sends script to it next.
  auto shownPopover = [&](const std::string& name) -> VAzazuzoView* {
    VAzazuzoView* pop = nullptr;
    runUntil([&] {
      pop = root.popBrwViewForKey(name);
      return pop != nullptr && pop->superview() == &root && hasEvents(*pop);
    });
    return pop;
  };
  inPage(rootView(),
         "zodWindow.openPopover('first', '0', 'pop.html', '', '0', '0', '320', '240');");
  VAzazuzoView* first = shownPopover("first");
  ASSERT_NE(first, nullptr) << "the first popover never showed";
  inPage(*first,
         "zodWindow.beginAnimition(); zodWindow.setAnimitionDuration('4000');"
         "zodWindow.makeScale('0.3', '0.3', '1'); zodWindow.commitAnimition();");
  ASSERT_TRUE(runUntil([&] { return first->isAnimating(); })) << "the animation never started";
  // One second into an animation of four, so the close below falls in the middle of it.
  pause(1s);

  inPage(rootView(), "zodWindow.closePopover('first');");
  // The first popover has to be gone before the second is opened; otherwise its view could not be
  // given out again.
  ASSERT_TRUE(runUntil([&] { return root.popBrwViewForKey("first") == nullptr; }));
  inPage(rootView(),
         "zodWindow.openPopover('second', '0', 'pop.html', '', '0', '0', '320', '240');");
  VAzazuzoView* second = shownPopover("second");
  ASSERT_NE(second, nullptr) << "the second popover never showed";
  // With a different view the checks below would say nothing about reuse, so the test stops here.
  ASSERT_EQ(second, first) << "the second popover did not reuse the first one's view";
  // Past the end of the first popover's animation.
  pause(4s);
  EXPECT_FALSE(second->isAnimating());
  EXPECT_EQ(second->transform(), platform::Transform3D::identity());

  // Its corners and centre show its page, where a third of it would leave
  // the root page showing.
  const platform::Rect area = absoluteFrame(root);
  const int x0 = static_cast<int>(area.x);
  const int y0 = static_cast<int>(area.y);
  // The corner points lie 4 points inside the 320 by 240 popover (316 and 236). Scaled to 0.3 the
  // page would cover 96 by 72 and could not reach all of them.
  const std::vector<std::pair<int, int>> points = {
      {x0 + 4, y0 + 4}, {x0 + 316, y0 + 4}, {x0 + 4, y0 + 236}, {x0 + 160, y0 + 120}};
  Screen screen;
  const bool seen = runUntil(
      [&] {
        if (!screen.capture()) {
          return false;
        }
        for (const auto& [x, y] : points) {
          if (screen.at(x, y) != blue) {
            return false;
          }
        }
        return true;
      },
      20s);
  for (const auto& [x, y] : points) {
    auto seenColour = screen.at(x, y);
    EXPECT_TRUE(seenColour == blue)
        << "(" << x << "," << y << ") " << (seenColour ? css(*seenColour) : "outside");
  }
  EXPECT_TRUE(seen);
  // The sink collects from the moment the start page loads, so this covers every page of the test,
  // not just the popovers.
  EXPECT_TRUE(pageErrors.empty()) << ::testing::PrintToString(pageErrors);
}

// The server's page comes in as a strip at the bottom of the window, asked
// for with the widget's digest.
TEST_F(WindowPluginE2eTest, TheAdvertisementStripShowsTheServersPage) {
  const Colour green{0, 160, 0};
  adServer.serve("/mobile/adver.wg", "<html style='margin:0;height:100%;background:" + css(green) +
                                         "'><body style='margin:0'></body></html>");
  mgr.mainWidget()->openAdStatus = 1;
  inPage(rootView(), "zodWindow.openAd('2', '30', '30', '0');");
  VAzazuzoMainFrame& mainFrame = *ctrler->meBrwMainFrm();
  // The view is null until the advertisement is created, and it counts as shown once it is
  // attached to the main frame.
  ASSERT_TRUE(runUntil([&] {
    return mainFrame.meAdBrwView && mainFrame.meAdBrwView->superview() == &mainFrame;
  })) << "the advertisement never showed";
  VAzazuzoView& ad = *mainFrame.meAdBrwView;
  // The expected address is put together from the same parts the engine was given: the server and
  // digest from bundleInfo and the app id from config.xml.
  EXPECT_EQ(ad.curUrl(), advertisementUrl({adServer.url(""), kDigestText, "123", false, false}));
  const platform::Rect strip = absoluteFrame(ad);
  const platform::Rect window = absoluteFrame(*rootContainer().meRootBrwWnd);
  EXPECT_EQ(strip.height, 50);
  // The strip's lower edge must meet the window's lower edge, wherever the window lies.
  EXPECT_EQ(strip.y + strip.height, window.y + window.height);
  Screen screen;
  const int midX = static_cast<int>(strip.x + strip.width / 2);
  const bool seen = runUntil(
      [&] {
        // With a height of 50, 25 down is the middle of the strip, and 10 above its top must still
        // show the root page. Comparing with an optional colour makes a point outside the capture
        // count as a mismatch.
        return screen.capture() &&
               screen.at(midX, static_cast<int>(strip.y + 25)) == std::optional<Colour>(green) &&
               screen.at(midX, static_cast<int>(strip.y - 10)) ==
                   std::optional<Colour>(kRootColour);
      },
      20s);
  EXPECT_TRUE(seen) << "the strip is not where its frame says";
}

}  // namespace
}  // namespace corvane::e2e
