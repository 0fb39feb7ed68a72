/*
 * Checks how windows, widgets and views enter and leave the containers that hold them. Most cases
 * follow one path: a window or widget is registered and marked as opening, its page load or
 * failure is played, and the test then looks at what lies in front, which marks are cleared and
 * which scripts the pages received. The remaining cases cover the pool of reusable views, push
 * callbacks, the layout of strips and the links between neighbouring windows. Scripts pile up in
 * each test web view, so they are cleared wherever an exact list is compared afterwards.
 */
#include <chrono>

#include "browser/VAzazuzoViewAnimition.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

class ContainersTest : public BrowserFixture {
 protected:
  void SetUp() override {
    start();
    web(rootView()).playPageLoad("file:///index.html");
    // Drops the scripts of the root page's own load, so that the tests can compare complete lists
    // of what comes later.
    web(rootView()).clearEvaluated();
  }

  // A started widget's container, registered but not shown yet.
  VAzazuzoWindowContainer& startWidget(const std::string& appId) {
    auto widget = std::make_shared<WWidget>();
    widget->appId = appId;
    widget->wgtType = kWgtTypeSub;
    widget->indexUrl = "file:///" + appId + "/index.html";
    auto& container = widgets().addWindowContainer(
        appId, std::make_unique<VAzazuzoWindowContainer>(ctrler->viewHost(), widgets().bounds(),
                                                         ctrler.get(), widget));
    // The animation id and the browser's mark are set before the load begins, since the end of
    // that load is what brings the widget to the front.
    container.mStartAnimiId = 5;
    ctrler->meBrw().setFlag(kBrwFlagStartingWidget);
    container.meRootBrwWnd->meBrwView->loadWidgetWithQuery("a=1");
    return container;
  }
};

// Eleven views are pushed and the pool stops at ten. The pops return indexes 0 to 9 in that order,
// so it is the last comer that is turned away, not the oldest view that is pushed out.
TEST_F(ContainersTest, TheReusePoolKeepsTenViewsInTheOrderTheyCame) {
  std::vector<VAzazuzoView*> pushed;
  for (int i = 0; i < 11; ++i) {
    auto view = std::make_unique<VAzazuzoView>(services, kViewPopover);
    view->mFlag = kViewFlagPageLoaded | kViewFlagOpenOtherHostsOutside;
    view->muexObjName = "pop";
    // Bare addresses kept for comparison; the pool takes ownership on the next line.
    pushed.push_back(view.get());
    widgets().pushReuseBrwView(std::move(view));
  }
  EXPECT_EQ(widgets().reusePoolSize(), 10u);
  for (int i = 0; i < 10; ++i) {
    auto view = widgets().popReuseBrwView();
    ASSERT_EQ(view.get(), pushed[static_cast<size_t>(i)]);
    // Flags, type and plugin object name were all set before the push, so these checks show that a
    // view loses its former role before it is handed out again.
    EXPECT_EQ(view->mFlag, 0u);
    EXPECT_EQ(view->mType, 0);
    EXPECT_FALSE(view->muexObjName);
    // A recycled view no longer answers its old page's events.
    EXPECT_FALSE(view->webView().onLoadFinished);
  }
  // An empty pool answers with null, so a caller has to be ready to create a view itself.
  EXPECT_EQ(widgets().popReuseBrwView(), nullptr);
}

// A popover closed while its page's 4-second animation was on its way
// comes back as the next popover at its full size, standing still.
TEST_F(ContainersTest, AViewRecycledMidAnimationComesBackWithoutIt) {
  auto view = std::make_unique<VAzazuzoView>(services, kViewPopover);
  VAzazuzoView* pooled = view.get();
  VAzazuzoViewAnimition animation;
  animation.mDuration = 4;
  animation.addTransform(BAnimitionTransform::scale(0.3, 0.3, 1));
  animation.doAnimition(*view);
  // One second into a four-second animation, the view is still on its way when it is pushed.
  platform.loop.advance(1s);
  ASSERT_TRUE(view->isAnimating());

  widgets().pushReuseBrwView(std::move(view));
  // Five more seconds pass the point where the animation would have ended, so an end step that was
  // still pending would have run by now and left its scale on the view.
  platform.loop.advance(5s);
  auto again = widgets().popReuseBrwView();
  ASSERT_EQ(again.get(), pooled);
  EXPECT_FALSE(again->isAnimating());
  // The view and its platform node each hold a transform, and both have to be back at identity.
  EXPECT_EQ(again->transform(), platform::Transform3D::identity());
  EXPECT_EQ(web(*again).node().transform(), platform::Transform3D::identity());
}

TEST_F(ContainersTest, AWindowComingToTheFrontTellsBothPages) {
  VAzazuzoWindow& a = openWindow(rootContainer(), "a");
  web(*a.meBrwView).playPageLoad("file:///a.html");
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
  EXPECT_EQ(web(rootView()).evaluated(), std::vector<std::string>{kStateBehind});
  // The order matters: the engine script comes first, then the page's zodOnload, and the page
  // hears that it is in front after both.
  EXPECT_EQ(web(*a.meBrwView).evaluated(),
            (std::vector<std::string>{"QJS", "window.zodOnload(0)", kStateFront}));
  EXPECT_EQ(a.mFlag & kWndFlagOpening, 0u);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  EXPECT_EQ(ctrler->frontView(), a.meBrwView.get());

  // A later page inside the shown window stays inside it.
  web(rootView()).clearEvaluated();
  web(*a.meBrwView).clearEvaluated();
  web(*a.meBrwView).playPageLoad("file:///a2.html");
  EXPECT_TRUE(web(rootView()).evaluated().empty());
  EXPECT_EQ(web(*a.meBrwView).evaluated(),
            (std::vector<std::string>{"QJS", "window.zodOnload(0)"}));

  // A hidden window is never the above window, even in front.
  VAzazuzoWindow& hidden = openWindow(rootContainer(), "h");
  hidden.setHidden(true);
  web(*hidden.meBrwView).playPageLoad("file:///h.html");
  // The hidden window is last among the subviews, which is the front position, yet aboveWindow
  // passes over it and answers with a.
  EXPECT_EQ(rootContainer().subviews().back(), &hidden);
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
}

TEST_F(ContainersTest, AFailedMainViewReleasesTheOpeningMarks) {
  VAzazuzoWindow& b = openWindow(rootContainer(), "b");
  web(*b.meBrwView).playLoadStart();
  web(*b.meBrwView).playLoadFailure("http://down.example/", "offline");
  EXPECT_EQ(b.mFlag & kWndFlagOpening, 0u);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  // The failed window has no superview, so the root window is still the one above.
  EXPECT_EQ(b.superview(), nullptr);
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());

  // A started widget whose start page fails stays unshown.
  std::vector<std::pair<int, std::string>> hidden;
  // Collects each call with its code and appId; the failed start page is expected to report code 2
  // for widget 555 exactly once.
  ctrler->hideStartWidgetLoading = [&](int code, const std::string& appId) {
    hidden.emplace_back(code, appId);
  };
  VAzazuzoWindowContainer& broken = startWidget("555");
  web(*broken.meRootBrwWnd->meBrwView).playLoadFailure("file:///555/index.html", "missing");
  EXPECT_EQ(broken.superview(), nullptr);
  EXPECT_EQ(widgets().aboveWindowContainer(), &rootContainer());
  EXPECT_EQ(hidden, (std::vector<std::pair<int, std::string>>{{2, "555"}}));
}

// A sign-in window tells its opener where it ended up: its own address
// when its page loads, the opener's own address when the page fails (the
// failing window never reaches the screen).
TEST_F(ContainersTest, ASignInWindowTellsItsOpenerHowItsPageWent) {
  // The script's fixed beginning. The window's name and an address follow as quoted arguments,
  // then the closing brace.
  const std::string oauthInfo = "if(zodWindow.onOAuthInfo!=null){zodWindow.onOAuthInfo(";
  VAzazuzoWindow& failing = openWindow(rootContainer(), "login");
  failing.mOAuthWndName = "root";
  web(*failing.meBrwView).playLoadStart();
  web(*failing.meBrwView).playLoadFailure("http://down.example/", "offline");
  // The address here is the opener's own page, not the one that failed to load.
  EXPECT_EQ(web(rootView()).evaluated(),
            std::vector<std::string>{oauthInfo + "'login','file:///index.html');}"});
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  EXPECT_EQ(failing.superview(), nullptr);

  web(rootView()).clearEvaluated();
  VAzazuzoWindow& loading = openWindow(rootContainer(), "login2");
  loading.mOAuthWndName = "root";
  web(*loading.meBrwView).playPageLoad("http://auth.example/done?code=1");
  // This window does reach the screen, so the opener first hears that it is now behind and then
  // gets the address.
  EXPECT_EQ(web(rootView()).evaluated(),
            (std::vector<std::string>{
                kStateBehind, oauthInfo + "'login2','http://auth.example/done?code=1');}"}));

  // An opener name that is no longer registered is ignored.
  web(rootView()).clearEvaluated();
  VAzazuzoWindow& orphan = openWindow(rootContainer(), "login3");
  orphan.mOAuthWndName = "gone";
  web(*orphan.meBrwView).playLoadFailure("http://down.example/", "offline");
  EXPECT_TRUE(web(rootView()).evaluated().empty());
}

TEST_F(ContainersTest, AStartedWidgetComesToTheFrontWithItsFirstPage) {
  VAzazuzoWindowContainer& started = startWidget("777");
  VAzazuzoView& page = *started.meRootBrwWnd->meBrwView;
  EXPECT_EQ(web(page).requestedUrls(), std::vector<std::string>{"file:///777/index.html?a=1"});
  // The flag shows that the start was asked for; the widget is in front only after the page load
  // played below.
  EXPECT_EQ(started.mFlag & kWndContainerFlagStartRequested, kWndContainerFlagStartRequested);
  web(page).playPageLoad("file:///777/index.html?a=1");
  EXPECT_EQ(widgets().aboveWindowContainer(), &started);
  EXPECT_EQ(ctrler->frontView(), &page);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));
  EXPECT_EQ(web(rootView()).evaluated(), std::vector<std::string>{kStateBehind});
  EXPECT_EQ(web(page).evaluated().back(), kStateFront);
  ASSERT_NE(ctrler->meBrwMainFrm()->meBrwToolBar, nullptr);
  // The tool bar's LoadSpace acts on this flag: with it set, a tap finishes the widget in front.
  EXPECT_EQ(ctrler->meBrwMainFrm()->meBrwToolBar->mFlag & kToolBarFlagOtherWidgetInFront,
            kToolBarFlagOtherWidgetInFront);
  // One second is enough for the start animation to run out, after which the container must be
  // fully opaque.
  platform.loop.advance(1s);
  EXPECT_EQ(started.opacity(), 1);
}

TEST_F(ContainersTest, PushNotificationsReachOnlyARegisteredWindow) {
  VAzazuzoWindow& a = openWindow(rootContainer(), "a");
  web(*a.meBrwView).playPageLoad("file:///a.html");
  web(*a.meBrwView).clearEvaluated();
  // A callback alone is not enough. The first call has no window name set and the second names a
  // window that isn't registered, and neither may run a script in a.
  rootContainer().mPushNotifyCallback = "onPush";
  rootContainer().pushNotify();
  rootContainer().mPushNotifyBrwViewName = "gone";
  rootContainer().pushNotify();
  EXPECT_TRUE(web(*a.meBrwView).evaluated().empty());
  rootContainer().mPushNotifyBrwViewName = "a";
  rootContainer().pushNotify();
  // The callback is stored as a bare function name, and the call's brackets and semicolon are
  // added when it is run.
  EXPECT_EQ(web(*a.meBrwView).evaluated(), std::vector<std::string>{"onPush();"});

  // Cleaning takes the opened window away but leaves the root window in its place.
  rootContainer().clean();
  ASSERT_EQ(rootContainer().subviews().size(), 1u);
  EXPECT_EQ(rootContainer().subviews()[0], &rootWindow());
}

TEST_F(ContainersTest, WindowsPlaceTheirStripsOverTheMainView) {
  // Builds a strip at the top left corner with the given height. The window moves it to its place
  // when it takes it over.
  auto strip = [&](int type, double height) {
    auto view = std::make_unique<VAzazuzoView>(services, type);
    view->initWithFrame({0, 0, 320, height}, ctrler.get(), rootWindow().mwWgt, &rootWindow(), "",
                        type);
    return view;
  };
  rootWindow().setTopSlibing(strip(kViewTopSibling, 50));
  rootWindow().setBottomSlibing(strip(kViewBottomSibling, 44));
  EXPECT_EQ(rootWindow().meTopSlibingBrwView->frame(), (platform::Rect{0, 0, 320, 50}));
  // The bottom strip is set against the lower edge: 480 - 44 = 436. The main view keeps the full
  // height and runs beneath both strips.
  EXPECT_EQ(rootWindow().meBottomSlibingBrwView->frame(), (platform::Rect{0, 436, 320, 44}));
  EXPECT_EQ(rootView().frame(), (platform::Rect{0, 0, 320, 480}));
  // The strips lie over the main view.
  EXPECT_EQ(rootWindow().subviews().front(), &rootView());

  // Resizing the container re-applies the rules with the same strip heights.
  rootContainer().setFrame({0, 0, 480, 320});
  EXPECT_EQ(rootWindow().frame(), (platform::Rect{0, 0, 480, 320}));
  EXPECT_EQ(rootWindow().meTopSlibingBrwView->frame(), (platform::Rect{0, 0, 480, 50}));
  // Same rule at the new height: 320 - 44 = 276, with the width stretched to 480.
  EXPECT_EQ(rootWindow().meBottomSlibingBrwView->frame(), (platform::Rect{0, 276, 480, 44}));
  EXPECT_EQ(web(rootView()).node().frame(), (platform::Rect{0, 0, 480, 320}));
}

TEST_F(ContainersTest, DestroyingAWindowUnlinksItsNeighbours) {
  VAzazuzoWindow& a = openWindow(rootContainer(), "a");
  VAzazuzoWindow& b = openWindow(rootContainer(), "b");
  VAzazuzoWindow& c = openWindow(rootContainer(), "c");
  // The neighbours are linked by hand as a, b, c. Taking b out clears the pointers at both ends
  // and doesn't join a to c.
  a.meFrontWnd = &b;
  b.meBackWnd = &a;
  b.meFrontWnd = &c;
  c.meBackWnd = &b;
  const size_t pooled = widgets().reusePoolSize();
  rootContainer().destroyWindow(b);
  EXPECT_EQ(a.meFrontWnd, nullptr);
  EXPECT_EQ(c.meBackWnd, nullptr);
  // b is destroyed at this point, so it is looked up by name and its reference is no longer used.
  EXPECT_EQ(rootContainer().brwWndForKey("b"), nullptr);
  // The pool has grown by one view, as the destroyed window's main view is kept for reuse.
  EXPECT_EQ(widgets().reusePoolSize(), pooled + 1);
}

}  // namespace
}  // namespace corvane::testing
