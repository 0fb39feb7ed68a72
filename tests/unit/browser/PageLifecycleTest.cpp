/*
 * Plays page loads, keyboard changes and cleaning on scripted web views and checks what the
 * engine's views do in response. Each test starts from a root page that has already loaded, with
 * its recorded scripts cleared. Further views are put into the root window or the main frame in
 * the role under test, and the results are read from recorded scripts, view flags and frames. The
 * order of load start, commit and finish matters, since plugins are cleaned at the first and page
 * scripts run after the last.
 */
#include "bridge/EUExManager.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

class PageLifecycleTest : public BrowserFixture {
 protected:
  void SetUp() override {
    start();
    // The start page's own scripts are recorded too, so they are cleared after its load and the
    // tests see just what they trigger.
    web(rootView()).playPageLoad("file:///index.html");
    web(rootView()).clearEvaluated();
  }

  // A view of `type` placed in the root window as that role's opener does.
  VAzazuzoView& place(int type) {
    // A pooled view may have had another role before, so initWithFrame below sets the type for
    // reused and new views alike.
    auto view = widgets().popReuseBrwView();
    if (!view) {
      view = std::make_unique<VAzazuzoView>(services, type);
    }
    view->initWithFrame({0, 0, 320, 40}, ctrler.get(), rootWindow().mwWgt, &rootWindow(),
                        type == kViewPopover ? "pop" : "", type);
    // Taken before the moves below, which leave `view` empty; it is valid while the new owner
    // keeps the view.
    VAzazuzoView& placed = *view;
    switch (type) {
      case kViewTopSibling:
        rootWindow().setTopSlibing(std::move(view));
        break;
      case kViewBottomSibling:
        rootWindow().setBottomSlibing(std::move(view));
        break;
      case kViewPopover:
        rootWindow().addPopover("pop", std::move(view));
        break;
      default:
        // Types without a case above land in the ad slot, so kViewMain must not be passed here;
        // the caller uses rootView() for it.
        ctrler->meBrwMainFrm()->setAdBrwView(std::move(view));
        break;
    }
    return placed;
  }
};

TEST_F(PageLifecycleTest, EveryRoleCleansItsPluginsAndRunsThePageScriptAfterLoading) {
  for (int type : {kViewMain, kViewTopSibling, kViewBottomSibling, kViewPopover, kViewAd}) {
    SCOPED_TRACE(type);
    VAzazuzoView& view = type == kViewMain ? rootView() : place(type);
    web(view).playPageLoad("file:///before.html");
    // The command gives this page a plugin in use, whose clean count the next load start must
    // raise to 1.
    web(view).playCommand("zodEcho.echo/?x");
    auto* echo = static_cast<EUExEcho*>(view.meZOdManager().plugin("zodEcho"));
    ASSERT_NE(echo, nullptr);
    web(view).clearEvaluated();
    web(rootView()).clearEvaluated();

    web(view).playLoadStart();
    EXPECT_EQ(echo->cleanCount, 1);
    EXPECT_EQ(view.mFlag & kViewFlagPageLoaded, 0u);
    web(view).playCommit("file:///page.html");
    web(view).playLoadFinish();
    EXPECT_EQ(view.mFlag & kViewFlagPageLoaded, kViewFlagPageLoaded);
    const auto& lines = web(view).evaluated();
    // A role may run more scripts than these, so only the first two and their order are fixed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "QJS");
    EXPECT_EQ(lines[1], "window.zodOnload(0)");
    if (type == kViewTopSibling || type == kViewBottomSibling) {
      // A strip also reports to the main page once loaded, with 1 for the top strip and 2 for the
      // bottom one.
      EXPECT_EQ(web(rootView()).evaluated(),
                std::vector<std::string>{type == kViewTopSibling ? "window.zodOnload(1)"
                                                                 : "window.zodOnload(2)"});
    }
    if (type == kViewPopover) {
      EXPECT_EQ(view.superview(), &rootWindow());
    }
    if (type == kViewAd) {
      EXPECT_EQ(view.superview(), ctrler->meBrwMainFrm());
      // The ad was placed 40 high, yet after loading it measures 50.
      EXPECT_EQ(view.frame(), (platform::Rect{0, 0, 320, 50}));
    }
  }
}

TEST_F(PageLifecycleTest, ASelfSizingStripTakesItsContentHeight) {
  VAzazuzoView& strip = place(kViewBottomSibling);
  strip.mFlag |= kViewFlagFitContentHeight;
  // The fake page answers 60 to whatever script it is asked, so the height becomes 60 and y is 480
  // - 60 = 420.
  web(strip).scriptResult = [](const std::string&) { return std::string("60"); };
  web(strip).playPageLoad("file:///strip.html");
  EXPECT_EQ(strip.frame(), (platform::Rect{0, 420, 320, 60}));
}

TEST_F(PageLifecycleTest, APopoverReleasesItsWaitingWindow) {
  rootWindow().mFlag |= kWndFlagWaitPreOpen | kWndFlagPreOpenComplete;
  rootWindow().mPreOpenArray = std::vector<std::string>{"pop"};
  VAzazuzoWindow& a = openWindow(rootContainer(), "a");
  a.mFlag |= kWndFlagWaitPreOpen;
  web(*a.meBrwView).playPageLoad("file:///a.html");
  // The main view ran its page script but the window waits.
  EXPECT_EQ(a.superview(), nullptr);
  EXPECT_EQ(web(*a.meBrwView).evaluated().back(), "window.zodOnload(0)");

  auto popover = std::make_unique<VAzazuzoView>(services, kViewPopover);
  popover->initWithFrame({0, 0, 100, 100}, ctrler.get(), a.mwWgt, &a, "p", kViewPopover);
  VAzazuzoView& pop = a.addPopover("p", std::move(popover));
  // With p the only name awaited and the list marked complete, the popover's load empties the list
  // and brings the window to the front.
  a.mPreOpenArray = std::vector<std::string>{"p"};
  a.mFlag |= kWndFlagPreOpenComplete;
  pop.mPageInfoDict["pFontSize"] = 18;
  web(pop).playPageLoad("file:///p.html");
  // The font size script takes index 1, where views without this setting run zodOnload, so the
  // text is resized before the page hears of its load.
  EXPECT_EQ(web(pop).evaluated()[1], "document.body.style.fontSize='18px';");
  EXPECT_TRUE(a.mPreOpenArray->empty());
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
}

TEST_F(PageLifecycleTest, TheKeyboardMovesAnOptedInStripOnce) {
  VAzazuzoView& strip = place(kViewBottomSibling);
  const platform::Rect home = strip.frame();
  const platform::Rect keyboard{0, 480, 320, 216};
  strip.didShowKeyboard(keyboard);
  EXPECT_EQ(strip.frame(), home);  // the page never opted in
  EXPECT_EQ(strip.mFlag & kViewFlagKeyboardMoved, 0u);

  // Only the query for the opt-in gets an answer; other scripts return nothing.
  web(strip).scriptResult = [](const std::string& script) -> std::optional<std::string> {
    return script == "zodWindow.didShowKeyboard" ? std::optional<std::string>("1") : std::nullopt;
  };
  strip.didShowKeyboard(keyboard);
  // The strip rises by the keyboard's height of 216, and both bits of 0xC are set to record the
  // move.
  EXPECT_EQ(strip.frame().y, home.y - 216);
  EXPECT_EQ(strip.mFlag & (kViewFlagKeyboardMoved | kViewFlagKeyboardMovedToo), 0xCu);
  strip.didHideKeyboard();
  // The first hide clears the flags, so the second must change nothing; otherwise the strip would
  // end 216 below its home.
  strip.didHideKeyboard();
  EXPECT_EQ(strip.frame(), home);
  EXPECT_EQ(web(strip).evaluated().back(), "zodWindow.didShowKeyboard=0");
  EXPECT_EQ(strip.mFlag & (kViewFlagKeyboardMoved | kViewFlagKeyboardMovedToo), 0u);
}

TEST_F(PageLifecycleTest, CleaningBlanksThePageAndStopsItsEvents) {
  web(rootView()).clearEvaluated();
  rootView().clean();
  EXPECT_EQ(
      web(rootView()).evaluated(),
      (std::vector<std::string>{
          kClearCommandQueue,
          "var body=document.getElementsByTagName('body')[0];body.style.backgroundColor=(body."
          "style.backgroundColor=='')?'white':'';",
          "document.open();document.close()"}));
  EXPECT_GE(web(rootView()).stopCount(), 1);
  web(rootView()).clearEvaluated();
  // After cleaning, even a complete page load may run no script, not even zodOnload.
  web(rootView()).playPageLoad("file:///again.html");
  EXPECT_TRUE(web(rootView()).evaluated().empty());
}

}  // namespace
}  // namespace corvane::testing
