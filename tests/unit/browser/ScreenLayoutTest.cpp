/*
 * Resizes the fake phone screen and checks how the engine lays out its page, strips, tool bar and
 * notice strip, and when it turns the interface. The widget's orientation mask decides whether a
 * wide window turns the layout or leaves it upright between empty margins. Set-up waits out the
 * start-up delays and clears the recorded scripts, so a script seen later comes from the resize
 * itself. Two further tests cover layout observers and which page holds the keyboard focus.
 */
#include <string>
#include <vector>

#include "browser/BStatusBarWindow.h"
#include "browser/StatusBarNotices.h"
#include "browser/VAzazuzoToolBar.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

using platform::Rect;

// The page is told 8 for the same turn that statusBarOrientation() reports as 3; in portrait both
// numbers are 1.
const std::string kTurnedLandscape =
    "if(zodDevice.onOrientationChange!=null){zodDevice.onOrientationChange(8);}";
const std::string kTurnedPortrait =
    "if(zodDevice.onOrientationChange!=null){zodDevice.onOrientationChange(1);}";

// The window is the phone's screen: resizing it lays the engine's screen out
// again, and its shape turns the interface as far as the widget allows.
class ScreenLayoutTest : public BrowserFixture {
 protected:
  void SetUp() override {
    // Set ahead of start() so that the tool bar exists when the main frame is laid out.
    BUtility::setQuorelDevMode("YES");  // with a tool bar
    start();
    web(rootView()).playPageLoad("file:///index.html");
    // Delayed start-up work due within three seconds runs here, before the recorded scripts are
    // cleared.
    platform.loop.advance(std::chrono::seconds(3));
    web(rootView()).clearEvaluated();
  }
  // The mode is static and outlives the fixture, so leaving it on would give later tests a tool
  // bar too.
  void TearDown() override { BUtility::setQuorelDevMode("NO"); }

  // The engine's screen inside the window.
  Rect screen() { return ctrler->meBrwMainFrm()->superview()->frame(); }
  Rect toolBar() { return ctrler->meBrwMainFrm()->meBrwToolBar->frame(); }

  void addStrips() {
    auto top = std::make_unique<VAzazuzoView>(services, kViewTopSibling);
    top->initWithFrame({0, 0, 320, 50}, ctrler.get(), rootWindow().mwWgt, &rootWindow(), "top",
                       kViewTopSibling);
    rootWindow().setTopSlibing(std::move(top));
    auto bottom = std::make_unique<VAzazuzoView>(services, kViewBottomSibling);
    // The bottom strip ends at 436 + 44 = 480, the lower edge of the starting screen.
    bottom->initWithFrame({0, 436, 320, 44}, ctrler.get(), rootWindow().mwWgt, &rootWindow(),
                          "bottom", kViewBottomSibling);
    rootWindow().setBottomSlibing(std::move(bottom));
  }
};

TEST_F(ScreenLayoutTest, AResizedWindowLaysOutThePageItsStripsAndTheToolBar) {
  addStrips();
  platform.resizeScreen(500, 800);
  EXPECT_EQ(screen(), (Rect{0, 0, 500, 800}));
  EXPECT_EQ(ctrler->meBrwMainFrm()->frame(), (Rect{0, 0, 500, 800}));
  EXPECT_EQ(rootWindow().frame(), (Rect{0, 0, 500, 800}));
  EXPECT_EQ(rootView().frame(), (Rect{0, 0, 500, 800}));
  EXPECT_EQ(rootWindow().meTopSlibingBrwView->frame(), (Rect{0, 0, 500, 50}));
  // Strips take the new width but keep their heights; the bottom one stays on the edge, at 800 -
  // 44 = 756.
  EXPECT_EQ(rootWindow().meBottomSlibingBrwView->frame(), (Rect{0, 756, 500, 44}));
  // The bar was where the 320-point screen put it, and stays there.
  EXPECT_EQ(toolBar(), (Rect{287, 379.2, 33, 33}));
  EXPECT_EQ(ctrler->statusBarOrientation(), 1);
  EXPECT_TRUE(web(rootView()).evaluated().empty()) << "a portrait resize turns nothing";

  // Shrunk below where the bar sits, the bar moves back onto the screen.
  platform.resizeScreen(200, 300);
  EXPECT_EQ(rootWindow().meBottomSlibingBrwView->frame(), (Rect{0, 256, 200, 44}));
  // Both coordinates are limited to the screen less the bar's size: 200 - 33 = 167 and 300 - 33 =
  // 267.
  EXPECT_EQ(toolBar(), (Rect{167, 267, 33, 33}));
}

TEST_F(ScreenLayoutTest, AWindowMadeWiderThanTallTurnsTheInterfaceOnce) {
  // The mask is read when the window is resized, so it has to be set first; 0xF permits the turn
  // that 0x1 refuses in the next test.
  rootContainer().mwWgt->orientation = 0xF;
  platform.resizeScreen(800, 500);
  EXPECT_EQ(ctrler->statusBarOrientation(), 3);
  EXPECT_EQ(screen(), (Rect{0, 0, 800, 500}));
  EXPECT_EQ(rootView().frame(), (Rect{0, 0, 800, 500}));
  // A turn places the bar anew: x is 800 - 33 = 767, and 395 is 0.79 of 500, just as 379.2 was of
  // 480.
  EXPECT_EQ(toolBar(), (Rect{767, 395, 33, 33}));
  EXPECT_EQ(web(rootView()).evaluated(), std::vector<std::string>{kTurnedLandscape});

  // Still wider than tall: only the size changes.
  platform.resizeScreen(900, 400);
  EXPECT_EQ(rootView().frame(), (Rect{0, 0, 900, 400}));
  EXPECT_EQ(web(rootView()).evaluated().size(), 1u);

  platform.resizeScreen(400, 900);
  EXPECT_EQ(ctrler->statusBarOrientation(), 1);
  EXPECT_EQ(rootView().frame(), (Rect{0, 0, 400, 900}));
  EXPECT_EQ(web(rootView()).evaluated(),
            (std::vector<std::string>{kTurnedLandscape, kTurnedPortrait}));
}

TEST_F(ScreenLayoutTest, APortraitOnlyWidgetKeepsItsPortraitLayoutLetterboxed) {
  rootContainer().mwWgt->orientation = 0x1;
  platform.resizeScreen(800, 500);
  EXPECT_EQ(ctrler->statusBarOrientation(), 1);
  EXPECT_TRUE(web(rootView()).evaluated().empty());
  // 500 × 800 turned and scaled into 800 × 500: 312 wide, in the middle.
  EXPECT_EQ(screen(), (Rect{244, 0, 312, 500}));
  EXPECT_EQ(rootView().frame(), (Rect{0, 0, 312, 500}));
  // The bar's frame is relative to the narrow screen, so its right edge is 312 and not 244 + 312.
  EXPECT_EQ(toolBar().x + toolBar().width, 312) << "the bar stays on the portrait screen";

  platform.resizeScreen(500, 800);
  EXPECT_EQ(screen(), (Rect{0, 0, 500, 800}));
  EXPECT_TRUE(web(rootView()).evaluated().empty()) << "the interface never turned";
}

TEST_F(ScreenLayoutTest, TheNoticeStripSpansTheNewWidth) {
  statusBarNotification(*ctrler->meBrwMainFrm(), "Hello");
  ASSERT_TRUE(ctrler->meBrwMainFrm()->mSBWnd);
  platform.resizeScreen(600, 900);
  // The width follows the window while the height stays 20.
  EXPECT_EQ(ctrler->meBrwMainFrm()->mSBWnd->frame(), (Rect{0, 0, 600, 20}));
}

TEST_F(ScreenLayoutTest, LayoutObserversHearEveryNewLayoutWhileTheyKeepTheirHandle) {
  int heard = 0;
  auto handle = ctrler->observeScreenLayout([&] { ++heard; });
  platform.resizeScreen(500, 800);
  rootContainer().mwWgt->orientation = 0xF;
  platform.resizeScreen(800, 500);
  // One resize may lay out more than once, so the count has only a lower limit.
  EXPECT_GE(heard, 2);
  const int before = heard;
  // Dropping the handle ends the subscription, and the next resize must leave the count alone.
  handle.reset();
  platform.resizeScreen(500, 800);
  EXPECT_EQ(heard, before);
}

TEST_F(ScreenLayoutTest, TheFrontPageTakesTheKeyboardWhenShownAndWhenAWindowComesToTheFront) {
  // Focus is handed over by work queued on the loop, so the loop has to run before each count is
  // read.
  platform.loop.runPending();
  EXPECT_EQ(web(rootView()).keyboardFocusCount, 1) << "the start page, once shown";

  VAzazuzoWindow& other = openWindow(rootContainer(), "other");
  platform.loop.runPending();
  EXPECT_EQ(web(*other.meBrwView).keyboardFocusCount, 0) << "not before its page is in front";
  // Finishing the load is what brings the new window to the front, and the focus follows from
  // that.
  web(*other.meBrwView).playPageLoad("file:///other.html");
  platform.loop.runPending();
  EXPECT_EQ(web(*other.meBrwView).keyboardFocusCount, 1);

  // Resizing the window moves no page: the keyboard stays where it is.
  platform.resizeScreen(500, 800);
  platform.loop.runPending();
  EXPECT_EQ(web(*other.meBrwView).keyboardFocusCount, 1);
  EXPECT_EQ(web(rootView()).keyboardFocusCount, 1);
}

}  // namespace
}  // namespace corvane::testing
