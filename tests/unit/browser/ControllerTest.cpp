/*
 * Checks what the controller and its main frame do around the pages: the splash, the reports on
 * the start page, screen rotation, the tool bar, advertisements and running without a view tree.
 * Each test calls start() itself, because settings such as development mode or a missing view tree
 * have to be in place before the controller is built. Time moves when a test advances the
 * platform's loop, so the limits can be checked to the millisecond. The results are read from the
 * platform's nodes, the scripts run in the pages and the callbacks set on the controller.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "browser/VAzazuzoToolBar.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using platform::test::TestViewNode;

class ControllerTest : public BrowserFixture {
 protected:
  // The splash counts as shown while an image node exists and the main frame is hidden. Because a
  // false result can come from either half, the tests also check the image on its own.
  bool splashShown() {
    return !platform.viewTree.find(TestViewNode::Kind::Image).empty() &&
           ctrler->meBrwMainFrm()->hidden();
  }
};

// The splash ends at the later of two moments, the page's load and three seconds after the start.
// A load at 1000 ms leaves it up until 3000 ms; a load at 5000 ms takes it down at once.
TEST_F(ControllerTest, TheSplashGoesWhenThePageHasLoadedAndItsTimeIsOver) {
  struct Case {
    std::chrono::milliseconds loadAt;
    std::chrono::milliseconds goneAt;
  };
  for (const Case& c : {Case{1000ms, 3000ms}, Case{5000ms, 5000ms}}) {
    SCOPED_TRACE(c.loadAt.count());
    // The former controller is destroyed before start() makes the next one, so that the two never
    // share the view tree.
    ctrler.reset();
    start();
    ASSERT_TRUE(splashShown());
    platform.loop.advance(c.loadAt);
    EXPECT_TRUE(splashShown());
    web(rootView()).playPageLoad("file:///index.html");
    if (c.goneAt > c.loadAt) {
      // For the first case this is 3000 - 1000 - 1 = 1999 ms: the splash must still be there, and
      // must go with the next millisecond.
      platform.loop.advance(c.goneAt - c.loadAt - 1ms);
      EXPECT_TRUE(splashShown());
      platform.loop.advance(1ms);
    }
    EXPECT_FALSE(splashShown());
    EXPECT_TRUE(platform.viewTree.find(TestViewNode::Kind::Image).empty());
    EXPECT_TRUE(web(rootView()).node().isShownUnder(platform.viewTree.root()));
  }
}

// A failed load counts as the end of loading here, otherwise the splash would stay up for good.
TEST_F(ControllerTest, AFailingStartPageStillEndsTheSplash) {
  start();
  web(rootView()).playLoadFailure("file:///index.html", "missing");
  platform.loop.advance(3s);
  EXPECT_FALSE(splashShown());
}

// The start page is judged by its own load, not by the splash: it counts as
// loaded once its zodOnload was called, while the splash may still be up,
// and the failing page of a later window, or a later page of the root
// window, is not the start page's failure.
TEST_F(ControllerTest, TheStartPageIsJudgedByItsOwnLoadAlone) {
  for (const bool startFails : {false, true}) {
    SCOPED_TRACE(startFails ? "the start page fails" : "the start page loads");
    ctrler.reset();
    start();
    int loaded = 0;
    std::vector<std::string> failed;
    // The check runs inside the callback because the order is what matters: zodOnload must already
    // be among the scripts at that moment, not merely by the end of the test.
    ctrler->onStartPageLoaded = [&] {
      ++loaded;
      const auto& scripts = web(rootView()).evaluated();
      EXPECT_NE(std::find(scripts.begin(), scripts.end(), "window.zodOnload(0)"), scripts.end())
          << "told before the page's zodOnload was called";
    };
    ctrler->onStartPageFailed = [&](const std::string& url, const std::string&) {
      failed.push_back(url);
    };
    if (startFails) {
      web(rootView()).playLoadFailure("file:///index.html", "missing");
    } else {
      web(rootView()).playPageLoad("file:///index.html");
      EXPECT_TRUE(splashShown()) << "the splash time is not over yet";
    }
    EXPECT_EQ(loaded, startFails ? 0 : 1);
    EXPECT_EQ(failed, startFails ? std::vector<std::string>{"file:///index.html"}
                                 : std::vector<std::string>{});

    // Three later events that could be mistaken for the start page's: another window's failure,
    // then a second load and a failure in the root window itself. The counts below must stay as
    // they were.
    VAzazuzoWindow& later = openWindow(rootContainer(), "later");
    web(*later.meBrwView).playLoadFailure("file:///missing.html", "missing");
    web(rootView()).playPageLoad("file:///other.html");
    web(rootView()).playLoadFailure("file:///gone.html", "missing");
    platform.loop.advance(3s);
    EXPECT_EQ(loaded, startFails ? 0 : 1);
    EXPECT_EQ(failed.size(), startFails ? 1u : 0u);
  }
}

TEST_F(ControllerTest, DevelopmentModeMarksTheSplash) {
  // Set before start(), which puts up the splash and its label.
  BUtility::setQuorelDevMode("YES");
  start();
  auto images = platform.viewTree.find(TestViewNode::Kind::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0]->imagePath.ends_with("Corvane.app/Default.png")) << images[0]->imagePath;
  auto labels = platform.viewTree.find(TestViewNode::Kind::Label);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text, "Development build, for testing only");
  EXPECT_EQ(labels[0]->frame(), (platform::Rect{0, 0, 320, 30}));
  EXPECT_EQ(labels[0]->labelStyle.fontSize, 24);
  EXPECT_EQ(labels[0]->labelStyle.weight, platform::TextWeight::Bold);
  EXPECT_EQ(labels[0]->labelStyle.color, (std::array<double, 4>{1, 0, 0, 1}));
  // The label is a child of the splash image, so it goes away together with it.
  EXPECT_EQ(labels[0]->parent(), images[0]);
  BUtility::setQuorelDevMode("NO");
}

TEST_F(ControllerTest, TheScreenTurnsOnlyAsTheFrontWidgetAllows) {
  start();
  web(rootView()).playPageLoad("file:///index.html");
  web(rootView()).clearEvaluated();
  // The widget's orientation is a set of bits. 0x1 admits orientation 1 alone, so a turn to 3
  // changes nothing and the page isn't told.
  rootContainer().mwWgt->orientation = 0x1;
  platform.onDeviceOrientationChange(3);
  EXPECT_EQ(ctrler->statusBarOrientation(), 1);
  EXPECT_TRUE(web(rootView()).evaluated().empty());

  // With 0x8 added, orientation 3 is allowed. The page is told the bit, 8, while the status bar
  // holds the number 3.
  rootContainer().mwWgt->orientation = 0x1 | 0x8;
  platform.onDeviceOrientationChange(3);
  EXPECT_EQ(ctrler->statusBarOrientation(), 3);
  EXPECT_EQ(web(rootView()).evaluated(),
            std::vector<std::string>{
                "if(zodDevice.onOrientationChange!=null){zodDevice.onOrientationChange(8);}"});
  EXPECT_EQ(rootView().frame(), (platform::Rect{0, 0, 480, 320}));
  // The bar keeps to the right edge and to the same share of the height: 480 - 33 = 447 and 0.79 *
  // 320 = 252.8.
  EXPECT_EQ(ctrler->meBrwMainFrm()->meBrwToolBar->frame(), (platform::Rect{447, 252.8, 33, 33}));

  // A strip moved for the keyboard, or the rotation lock, keep the screen still.
  auto strip = std::make_unique<VAzazuzoView>(services, kViewBottomSibling);
  strip->initWithFrame({0, 0, 320, 44}, ctrler.get(), rootWindow().mwWgt, &rootWindow(), "",
                       kViewBottomSibling);
  rootWindow().setBottomSlibing(std::move(strip));
  // Each cause is tested on its own: the strip's flag is cleared and rotation allowed again before
  // the controller's lock is set.
  rootWindow().meBottomSlibingBrwView->mFlag |= kViewFlagKeyboardMovedToo;
  EXPECT_FALSE(ctrler->shouldAutorotateToInterfaceOrientation(1));
  rootWindow().meBottomSlibingBrwView->mFlag = 0;
  EXPECT_TRUE(ctrler->shouldAutorotateToInterfaceOrientation(1));
  ctrler->mFlag = kCtrlerFlagRotationLocked;
  EXPECT_FALSE(ctrler->shouldAutorotateToInterfaceOrientation(1));
}

TEST_F(ControllerTest, TheToolBarStaysOnTheScreenWhileDragged) {
  start();
  auto buttons = platform.viewTree.find(TestViewNode::Kind::Button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(buttons[0]->imagePath.ends_with("img/my_space_entry_icon.png"));
  VAzazuzoToolBar& bar = *ctrler->meBrwMainFrm()->meBrwToolBar;
  // The starting place on a 320 by 480 screen: 320 - 33 = 287 across and 0.79 * 480 = 379.2 down.
  EXPECT_EQ(bar.frame(), (platform::Rect{287, 379.2, 33, 33}));
  buttons[0]->drag(-100, -50);
  EXPECT_EQ(bar.frame(), (platform::Rect{187, 329.2, 33, 33}));
  // A drag that would leave the screen is dropped whole, not cut short at the edge. Here 187 + 200
  // = 387 lies beyond 320, and 329.2 - 400 is above the top, so the bar stays where the first drag
  // left it.
  buttons[0]->drag(200, 0);   // past the right edge
  buttons[0]->drag(0, -400);  // past the top
  EXPECT_EQ(bar.frame(), (platform::Rect{187, 329.2, 33, 33}));
  EXPECT_EQ(static_cast<TestViewNode*>(bar.native())->frame(), bar.frame());
}

TEST_F(ControllerTest, TheToolBarFinishesAStartedWidgetInFront) {
  start();
  web(rootView()).playPageLoad("file:///index.html");
  VAzazuzoToolBar& bar = *ctrler->meBrwMainFrm()->meBrwToolBar;
  // Set by hand, as the widget below is put in front directly and not by a page load.
  bar.mFlag |= kToolBarFlagOtherWidgetInFront;
  auto widget = std::make_shared<WWidget>();
  widget->appId = "777";
  auto& started = widgets().addWindowContainer(
      "777", std::make_unique<VAzazuzoWindowContainer>(ctrler->viewHost(), widgets().bounds(),
                                                       ctrler.get(), widget));
  widgets().addSubview(started);
  web(*started.meRootBrwWnd->meBrwView).clearEvaluated();
  bar.LoadSpace();
  // The bar doesn't remove the widget itself; it asks the widget's own page to finish, and stays
  // visible for the next tap.
  EXPECT_EQ(web(*started.meRootBrwWnd->meBrwView).evaluated(),
            std::vector<std::string>{"zodWidget.finishWidget(\"\")"});
  EXPECT_FALSE(bar.hidden());
}

// Until an app center exists, a tap must not take away the only entry
// point nor lock the rotation for good; the engine log says why nothing
// happened. With one, the tap opens it, locks rotation and hides the bar.
TEST_F(ControllerTest, TheToolBarOpensTheAppCenterOnlyWhenThereIsOne) {
  start();
  web(rootView()).playPageLoad("file:///index.html");
  VAzazuzoToolBar& bar = *ctrler->meBrwMainFrm()->meBrwToolBar;
  bar.LoadSpace();
  EXPECT_FALSE(bar.hidden());
  EXPECT_EQ(ctrler->mFlag & kCtrlerFlagRotationLocked, 0u);
  EXPECT_FALSE(rootContainer().isAnimating());
  // The engine log is a file in the home folder's tmp directory, and its lines end with a carriage
  // return and a line feed.
  std::ifstream log(folder / "home" / "tmp" / "log.txt");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(std::string(VAzazuzoToolBar::kAppCenterUnavailable) + "\r\n"),
            std::string::npos)
      << text;

  std::vector<VAzazuzoView*> opened;
  // Setting this callback is what makes an app center available; it receives the main widget's
  // root view.
  ctrler->openAppCenter = [&](VAzazuzoView& view) { opened.push_back(&view); };
  bar.LoadSpace();
  EXPECT_EQ(opened, std::vector<VAzazuzoView*>{&rootView()});
  EXPECT_TRUE(bar.hidden());
  EXPECT_EQ(ctrler->mFlag & kCtrlerFlagRotationLocked, kCtrlerFlagRotationLocked);
}

// In development mode the bar's tap on the main widget asks before it
// quits, and quitting goes through the application's termination path,
// which alone empties the temporary folder.
TEST_F(ControllerTest, TheDevelopmentToolBarQuitsThroughTheTerminationPath) {
  BUtility::setQuorelDevMode("YES");
  start();
  web(rootView()).playPageLoad("file:///index.html");
  std::ofstream(folder / "home" / "tmp" / "left.txt") << "x";
  int terminations = 0;
  // Counts the calls instead of quitting, so the test can carry on and look at what is left.
  services.terminateApplication = [&] { ++terminations; };
  auto buttons = platform.viewTree.find(TestViewNode::Kind::Button);
  ASSERT_EQ(buttons.size(), 1u);
  // A reference to the platform's current alert, so the same name shows the second alert after the
  // first has been answered.
  auto& alert = platform.alertBox.current;

  buttons[0]->tap();
  ASSERT_TRUE(alert.has_value());
  EXPECT_EQ(alert->title, "Quit the application");
  EXPECT_EQ(alert->message, "Do you really want to quit?");
  EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Quit", "Cancel"}));
  // The choice is an index into the buttons: 1 is Cancel and must not terminate, 0 is Quit.
  platform.alertBox.choose(1);
  EXPECT_EQ(terminations, 0);

  buttons[0]->tap();
  ASSERT_TRUE(alert.has_value());
  platform.alertBox.choose(0);
  EXPECT_EQ(terminations, 1);
  // The callback above deletes nothing, so the file being there shows that the tool bar left the
  // folder alone.
  EXPECT_TRUE(std::filesystem::exists(folder / "home" / "tmp" / "left.txt"));
  BUtility::setQuorelDevMode("NO");
}

TEST_F(ControllerTest, TheAdvertisementComesAndGoesWhileAdsAreOn) {
  start();
  VAzazuzoMainFrame& frame = *ctrler->meBrwMainFrm();
  auto ad = std::make_unique<VAzazuzoView>(services, kViewAd);
  ad->initWithFrame({}, ctrler.get(), rootWindow().mwWgt, &rootWindow(), "", kViewAd);
  // The frame takes over the view below; this reference is how the test still reaches it.
  VAzazuzoView& view = *ad;
  // The strip is 50 high and as wide as the frame, so at the bottom it begins at 480 - 50 = 430.
  const std::vector<std::pair<int, platform::Rect>> placements = {
      {kAdWholeFrame, {0, 0, 320, 480}}, {kAdBottom, {0, 430, 320, 50}}, {kAdTop, {0, 0, 320, 50}}};
  frame.setAdBrwView(std::move(ad));
  for (const auto& [type, rect] : placements) {
    frame.mAdType = type;
    frame.layoutSubviews();
    EXPECT_EQ(view.frame(), rect) << type;
  }

  mgr.mainWidget()->openAdStatus = 1;
  frame.mAdDisplayTime = 5;
  frame.mAdIntervalTime = 10;
  // Starts with the display: after 5 seconds the view hides and the interval timer runs, and 10
  // seconds later the view is back with a display timer.
  frame.scheduleAdDisplay();
  platform.loop.advance(5s);
  EXPECT_TRUE(view.hidden());
  EXPECT_TRUE(frame.hasAdIntervalTimer());
  platform.loop.advance(10s);
  EXPECT_FALSE(view.hidden());
  EXPECT_TRUE(frame.hasAdDisplayTimer());

  // With ads switched off the strip stays away after its next display.
  frame.updateAdStatus(0);
  // 15 seconds cover the display still running and a full interval after it, so a strip that was
  // going to return would have done so.
  platform.loop.advance(15s);
  EXPECT_TRUE(view.hidden());
  EXPECT_FALSE(frame.hasAdDisplayTimer() || frame.hasAdIntervalTimer());

  frame.updateAdStatus(1);
  // Called directly, in place of waiting for the interval, to get a display timer running that the
  // next line can cancel.
  frame.intervalDone();
  frame.invalidateAdTimers();
  EXPECT_FALSE(frame.hasAdDisplayTimer());
  // Cancelling the timers also sets the display time to zero, but the interval time is kept.
  EXPECT_EQ(frame.mAdDisplayTime, 0);
  EXPECT_EQ(frame.mAdIntervalTime, 10);
}

TEST_F(ControllerTest, WithoutAViewTreeWebViewsArePlacedInTheWindow) {
  // Must come before start(), since the root web view is already placed in the window when start()
  // returns.
  platform.hasViewTree = false;
  start();
  ASSERT_EQ(platform.mainWindow.placed.size(), 1u);
  EXPECT_EQ(platform.mainWindow.placed[0].view, &rootView().webView());
  // Placed but hidden while the splash time runs; the page load and the three seconds below reveal
  // it.
  EXPECT_TRUE(platform.mainWindow.placed[0].hidden);
  web(rootView()).playPageLoad("file:///index.html");
  platform.loop.advance(3s);
  ASSERT_EQ(platform.mainWindow.placed.size(), 1u);
  EXPECT_FALSE(platform.mainWindow.placed[0].hidden);
  EXPECT_EQ(platform.mainWindow.placed[0].frame, (platform::Rect{0, 0, 320, 480}));

  VAzazuzoWindow& a = openWindow(rootContainer(), "a");
  web(*a.meBrwView).playPageLoad("file:///a.html");
  ASSERT_EQ(platform.mainWindow.placed.size(), 2u);
  // The opened window's web view is placed last. Destroying the window takes it out again and
  // leaves the root view's entry.
  EXPECT_EQ(platform.mainWindow.placed.back().view, &a.meBrwView->webView());
  rootContainer().destroyWindow(a);
  EXPECT_EQ(platform.mainWindow.placed.size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
