#include <chrono>

#include "support/ScriptStringDecoder.h"
#include "unit/plugins/window/WindowFixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

std::string stateAnswer(int state) {
  return "if(zodWindow.cbGetState!=null){zodWindow.cbGetState(0,2," + std::to_string(state) + ");}";
}

class WindowMethodsTest : public WindowFixture {};

TEST_F(WindowMethodsTest, AnOpenedWindowComesInFrontOnceItsPageHasLoaded) {
  call(rootView(), "open", {"w", "0", "w.html", "5"});
  VAzazuzoWindow* w = rootContainer().brwWndForKey("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(web(*w->meBrwView).requestedUrls(), std::vector<std::string>{"file:///app/w.html"});
  EXPECT_EQ(w->meBackWnd, &rootWindow());
  EXPECT_EQ(rootWindow().meFrontWnd, w);
  EXPECT_TRUE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());
  EXPECT_TRUE(taken(rootView()).empty());

  web(*w->meBrwView).playPageLoad("file:///app/w.html");
  EXPECT_EQ(rootContainer().aboveWindow(), w);
  EXPECT_EQ(taken(rootView()), std::vector<std::string>{kStateBehind});
  EXPECT_EQ(taken(*w->meBrwView).back(), kStateFront);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  EXPECT_EQ(w->mFlag & kWndFlagOpening, 0u);

  call(rootView(), "getState");
  call(*w->meBrwView, "getState");
  EXPECT_EQ(taken(rootView()), std::vector<std::string>{stateAnswer(1)});
  EXPECT_EQ(taken(*w->meBrwView), std::vector<std::string>{stateAnswer(0)});
}

TEST_F(WindowMethodsTest, HtmlTextIsLoadedWithTheCallersAddressAsBase) {
  call(rootView(), "open", {"h", "1", "<p>hi</p>"});
  VAzazuzoWindow* h = rootContainer().brwWndForKey("h");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(
      web(*h->meBrwView).loadedHtml(),
      (std::vector<std::pair<std::string, std::string>>{{"<p>hi</p>", "file:///app/index.html"}}));
}

// Calls that must leave the window model as it was: no window made, no
// page loaded, and no mark that would keep the next open out.
TEST_F(WindowMethodsTest, RefusedOpensChangeNothing) {
  const size_t rootRequests = web(rootView()).requestedUrls().size();
  call(rootView(), "open", {"root", "0", "other.html"});
  EXPECT_EQ(web(rootView()).requestedUrls().size(), rootRequests);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));

  // A content type that loads nothing must not leave the engine opening.
  call(rootView(), "open", {"x", "3", "x.html"});
  EXPECT_EQ(rootContainer().brwWndForKey("x"), nullptr);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));

  // While one window loads its first page, a second open is ignored.
  call(rootView(), "open", {"a", "0", "a.html"});
  ASSERT_NE(rootContainer().brwWndForKey("a"), nullptr);
  call(rootView(), "open", {"b", "0", "b.html"});
  EXPECT_EQ(rootContainer().brwWndForKey("b"), nullptr);
  // ... also one naming the window being opened.
  call(rootView(), "open", {"a", "0", "a2.html"});
  EXPECT_EQ(web(*rootContainer().brwWndForKey("a")->meBrwView).requestedUrls(),
            std::vector<std::string>{"file:///app/a.html"});
}

TEST_F(WindowMethodsTest, ReopeningAWindowMovesItInFrontOfTheCaller) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  VAzazuzoWindow& b = openAndLoad(*a.meBrwView, "b");
  taken(*a.meBrwView);
  taken(*b.meBrwView);

  // Same address, no reload flag: shown at once, both pages told.
  call(*b.meBrwView, "open", {"a", "0", "a.html", "1"});
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
  EXPECT_EQ(web(*a.meBrwView).requestedUrls().size(), 1u);
  EXPECT_EQ(taken(*b.meBrwView), std::vector<std::string>{kStateBehind});
  EXPECT_EQ(taken(*a.meBrwView), std::vector<std::string>{kStateFront});
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
  // The chain is root, b, a now.
  EXPECT_EQ(rootWindow().meFrontWnd, &b);
  EXPECT_EQ(b.meBackWnd, &rootWindow());
  EXPECT_EQ(b.meFrontWnd, &a);
  EXPECT_EQ(a.meBackWnd, &b);
  EXPECT_EQ(a.meFrontWnd, nullptr);

  // Flag 0x4 reloads the same address.
  call(rootView(), "open", {"a", "0", "a.html", "0", "", "", "4"});
  EXPECT_EQ(web(*a.meBrwView).requestedUrls().back(), "file:///app/a.html");
  EXPECT_EQ(web(*a.meBrwView).requestedUrls().size(), 2u);
}

// A closed window's view goes to the reuse pool blank but still at its last
// address; a new window that takes it loads its page, even the same one.
TEST_F(WindowMethodsTest, ANewWindowLoadsItsPageInAPooledViewAtTheSameAddress) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  VAzazuzoView* pooled = a.meBrwView.get();
  call(*a.meBrwView, "close", {"0", ""});
  platform.loop.advance(std::chrono::seconds(1));
  ASSERT_EQ(rootContainer().brwWndForKey("a"), nullptr);

  call(rootView(), "open", {"c", "0", "a.html"});
  VAzazuzoWindow* c = rootContainer().brwWndForKey("c");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->meBrwView.get(), pooled);
  EXPECT_EQ(web(*c->meBrwView).requestedUrls().back(), "file:///app/a.html");
  EXPECT_EQ(web(*c->meBrwView).requestedUrls().size(), 2u);
  EXPECT_NE(rootContainer().aboveWindow(), c);
  EXPECT_TRUE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
}

// Beside the pool, the engine keeps a spare view once its empty page has
// loaded; a window opened while the pool is empty takes it.
TEST_F(WindowMethodsTest, TheReusePoolKeepsASpareViewReady) {
  while (widgets().popReuseBrwView()) {
  }
  platform.loop.advance(VAzazuzoWidgetContainer::kSpareViewDelay);
  platform::test::TestWebView& spareWeb = *platform.createdViews().back();
  EXPECT_EQ(spareWeb.requestedUrls(), std::vector<std::string>{"about:blank"});
  spareWeb.playPageLoad("about:blank");
  EXPECT_EQ(widgets().reusePoolSize(), 0u);

  // The spare serves the next window, which loads its own page; a new
  // spare follows.
  call(rootView(), "open", {"b", "0", "b.html"});
  VAzazuzoWindow* b = rootContainer().brwWndForKey("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(&web(*b->meBrwView), &spareWeb);
  EXPECT_EQ(spareWeb.requestedUrls(),
            (std::vector<std::string>{"about:blank", "file:///app/b.html"}));
  EXPECT_NE(rootContainer().aboveWindow(), b);
  platform.loop.advance(VAzazuzoWidgetContainer::kSpareViewDelay);
  EXPECT_NE(platform.createdViews().back(), &spareWeb);
  EXPECT_EQ(platform.createdViews().back()->requestedUrls(),
            std::vector<std::string>{"about:blank"});
}

TEST_F(WindowMethodsTest, ClosingRunsTheReverseTransitionAndTellsTheNewFront) {
  call(rootView(), "close");
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());

  VAzazuzoWindow& a = openAndLoad(rootView(), "a", "9");
  taken(rootView());
  const size_t pooled = widgets().reusePoolSize();
  call(*a.meBrwView, "close", {"-1", "400"});
  EXPECT_EQ(rootContainer().brwWndForKey("a"), nullptr);
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());
  EXPECT_EQ(rootWindow().meFrontWnd, nullptr);
  EXPECT_EQ(taken(rootView()), std::vector<std::string>{kStateFront});

  // Transition 14, the reverse of 9: the leaving window slides away to the
  // left over the page it uncovers.
  platform.loop.advance(200ms);
  EXPECT_LT(a.transform().m[12], 0);
  EXPECT_TRUE(rootWindow().transform().isIdentity());
  platform.loop.advance(400ms);
  EXPECT_EQ(rootContainer().subviews().back(), &rootWindow());
  EXPECT_EQ(rootContainer().subviews().size(), 1u);
  EXPECT_EQ(widgets().reusePoolSize(), pooled + 1);
}

TEST_F(WindowMethodsTest, ClosingAPopoverClosesOnlyThePopover) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  call(*a.meBrwView, "openPopover", {"p", "1", "", "<p>p</p>", "0", "0", "50", "50"});
  VAzazuzoView* popover = a.popBrwViewForKey("p");
  ASSERT_NE(popover, nullptr);
  web(*popover).playPageLoad("file:///app/p.html");
  call(*popover, "close");
  EXPECT_EQ(a.popBrwViewForKey("p"), nullptr);
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
}

TEST_F(WindowMethodsTest, WindowBackAndForwardStepAlongTheChain) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  VAzazuzoWindow& b = openAndLoad(*a.meBrwView, "b");
  taken(*a.meBrwView);
  taken(*b.meBrwView);

  call(*b.meBrwView, "windowBack", {"5", "100"});
  EXPECT_EQ(rootContainer().aboveWindow(), &a);
  EXPECT_EQ(taken(*b.meBrwView), std::vector<std::string>{kStateBehind});
  EXPECT_EQ(taken(*a.meBrwView), std::vector<std::string>{kStateFront});
  call(*a.meBrwView, "windowForward");
  EXPECT_EQ(rootContainer().aboveWindow(), &b);
  EXPECT_EQ(a.meFrontWnd, &b);
  EXPECT_EQ(b.meBackWnd, &a);

  taken(rootView());
  call(rootView(), "windowBack");
  EXPECT_EQ(rootContainer().aboveWindow(), &b);
  EXPECT_TRUE(taken(rootView()).empty());
}

// The page must receive exactly location.search without its "?", whatever
// characters it holds.
TEST_F(WindowMethodsTest, UrlQueryAnswersTheQueryEscaped) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"file:///app/index.html", ""},
      {"file:///app/index.html?a=1&b=2", "a=1&b=2"},
      {"file:///app/index.html?q=it's\\x'+alert(1)+'#top", "q=it's\\x'+alert(1)+'"},
  };
  const std::string head = "if(zodWindow.cbGetUrlQuery!=null){zodWindow.cbGetUrlQuery(0,0,'";
  const std::string tail = "');}";
  for (const auto& [url, query] : table) {
    SCOPED_TRACE(url);
    web(rootView()).playPageLoad(url);
    taken(rootView());
    call(rootView(), "urlQuery");
    auto lines = taken(rootView());
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    ASSERT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
    EXPECT_EQ(decodeScriptString(line.substr(head.size(), line.size() - head.size() - tail.size())),
              query);
  }
}

TEST_F(WindowMethodsTest, ScriptReachesTheNamedWindowAndItsStrips) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  call(*a.meBrwView, "openSlibing", {"2", "1", "", "<p>b</p>", "", "40"});
  taken(*a.meBrwView);
  taken(rootView());
  ASSERT_TRUE(a.meBottomSlibingBrwView);

  call(rootView(), "evaluateScript", {"a", "0", "main()"});
  call(rootView(), "evaluateScript", {"a", "2", "bottom()"});
  call(rootView(), "evaluateScript", {"a", "1", "top()"});
  call(rootView(), "evaluateScript", {"nobody", "0", "lost()"});
  call(*a.meBrwView, "evaluateScript", {"", "0", "self()"});
  EXPECT_EQ(taken(*a.meBrwView), (std::vector<std::string>{"main()", "self()"}));
  EXPECT_EQ(taken(*a.meBottomSlibingBrwView), std::vector<std::string>{"bottom()"});
  EXPECT_TRUE(taken(rootView()).empty());
}

// A page of another origin (one the widget lets use the bridge) runs script
// only in pages of its own origin; the widget's own pages run it anywhere.
TEST_F(WindowMethodsTest, ScriptCrossesOriginsOnlyFromTheWidgetsOwnPages) {
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  VAzazuzoWindow& b = openAndLoad(rootView(), "b");
  web(*a.meBrwView).playPageLoad("https://remote.example/a.html");
  web(*b.meBrwView).playPageLoad("https://remote.example/b.html");
  taken(*a.meBrwView);
  taken(*b.meBrwView);
  taken(rootView());

  call(*a.meBrwView, "evaluateScript", {"root", "0", "stolen()"});
  call(*a.meBrwView, "evaluateScript", {"b", "0", "sameOrigin()"});
  call(rootView(), "evaluateScript", {"a", "0", "fromTheWidget()"});
  EXPECT_TRUE(taken(rootView()).empty());
  EXPECT_EQ(taken(*b.meBrwView), std::vector<std::string>{"sameOrigin()"});
  const auto inA = taken(*a.meBrwView);
  ASSERT_EQ(inA.size(), 2u);
  EXPECT_NE(inA[0].find("console.warn("), std::string::npos) << inA[0];
  EXPECT_EQ(inA[1], "fromTheWidget()");
}

TEST_F(WindowMethodsTest, BackAndForwardUseThePagesHistory) {
  web(rootView()).playPageLoad("file:///app/two.html");
  call(rootView(), "back");
  EXPECT_EQ(rootView().curUrl(), "file:///app/index.html");
  call(rootView(), "forward");
  EXPECT_EQ(rootView().curUrl(), "file:///app/two.html");
}

// A window opened to wait for its pre-opened popovers comes in only when
// the last of them has loaded.
TEST_F(WindowMethodsTest, APreOpenedWindowWaitsForItsPopovers) {
  call(rootView(), "open", {"w", "0", "w.html", "0", "", "", "64"});
  VAzazuzoWindow* w = rootContainer().brwWndForKey("w");
  ASSERT_NE(w, nullptr);
  web(*w->meBrwView).playPageLoad("file:///app/w.html");
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());

  call(*w->meBrwView, "preOpenStart");
  call(*w->meBrwView, "openPopover", {"p", "1", "", "<p>p</p>", "0", "0", "100", "100"});
  call(*w->meBrwView, "preOpenFinish");
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());
  VAzazuzoView* popover = w->popBrwViewForKey("p");
  ASSERT_NE(popover, nullptr);
  web(*popover).playPageLoad("file:///app/index.html");
  EXPECT_EQ(rootContainer().aboveWindow(), w);
  EXPECT_EQ(popover->superview(), w);
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
}

TEST_F(WindowMethodsTest, AHiddenWindowIsNeitherShownNorLinked) {
  call(rootView(), "open", {"h", "0", "h.html", "5", "", "", "32"});
  VAzazuzoWindow* h = rootContainer().brwWndForKey("h");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->hidden());
  EXPECT_EQ(h->mOpenAnimiId, 0);
  EXPECT_EQ(rootWindow().meFrontWnd, nullptr);
  web(*h->meBrwView).playPageLoad("file:///app/h.html");
  EXPECT_EQ(rootContainer().aboveWindow(), &rootWindow());
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagOpeningWindow));
}

}  // namespace
// A widget has at most the limit of windows, its root included; one more is
// not opened and the page is warned once. A closed window makes room again.
TEST_F(WindowMethodsTest, AWidgetHasAtMostTheLimitOfWindows) {
  const size_t limit = EUExWindow::kMaxWindows;
  for (size_t i = 1; i < limit; ++i) {
    call(rootView(), "open", {"w" + std::to_string(i), "0", ""});
  }
  ASSERT_EQ(rootContainer().windowCount(), limit);
  taken(rootView());
  call(rootView(), "open", {"over", "0", ""});
  call(rootView(), "open", {"over2", "0", "over2.html"});
  EXPECT_EQ(rootContainer().brwWndForKey("over"), nullptr);
  EXPECT_EQ(rootContainer().brwWndForKey("over2"), nullptr);
  EXPECT_EQ(rootContainer().windowCount(), limit);
  const auto lines = taken(rootView());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("console.warn('corvane: zodWindow.open: a widget has at most " +
                                   std::to_string(limit) + " windows"))
      << lines[0];
  // An existing window may still be opened again.
  call(rootView(), "open", {"w1", "0", ""});
  for (const std::string& line : taken(rootView())) {
    EXPECT_FALSE(line.starts_with("console.warn(")) << line;
  }
  EXPECT_EQ(rootContainer().aboveWindow(), rootContainer().brwWndForKey("w1"));

  VAzazuzoWindow* last = rootContainer().brwWndForKey("w" + std::to_string(limit - 1));
  ASSERT_NE(last, nullptr);
  call(*last->meBrwView, "close", {"0", "0"});
  platform.loop.advance(std::chrono::seconds(1));
  call(rootView(), "open", {"over", "0", ""});
  EXPECT_NE(rootContainer().brwWndForKey("over"), nullptr);
}

}  // namespace corvane::testing
