/*
 * Checks the answer given to a requested navigation and the side effects that go with it. A test
 * sets the network state, a view flag or a decider rule, requests a navigation from the test web
 * view, and then compares the decision with the evaluated script, the addresses the view loaded
 * itself and those handed to the system. The third argument of requestNavigation names the main
 * document, and leaving it out or empty makes the request the main document. The last test looks
 * at what a finished load evaluates.
 */
#include <gtest/gtest.h>

#include "support/PluginHarness.h"

namespace corvane {
namespace {

using platform::NavigationType;
using platform::PolicyDecision;
using testing::PluginHarness;

class NavigationDecisionTest : public ::testing::Test {
 protected:
  platform::test::TestWebView& web() { return harness.web(); }
  PluginHarness harness;
};

TEST_F(NavigationDecisionTest, MainDocumentLoadsOfMainViewsResetTheQueue) {
  web().clearEvaluated();
  // Allowing the load also evaluates the clearing script, and nothing else, in the web view.
  EXPECT_EQ(web().requestNavigation("http://h/next.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().evaluated(), std::vector<std::string>{kClearCommandQueue});
}

TEST_F(NavigationDecisionTest, FramesAndOtherViewsAreAllowedUntouched) {
  // Being offline sharpens the check: the same kind of http request made as a main document would
  // be cancelled.
  harness.platform.network.connected = false;
  web().clearEvaluated();
  // A frame loading http while offline is allowed: the offline page is only for main documents.
  EXPECT_EQ(
      web().requestNavigation("http://h/frame.html", NavigationType::Other, "file:///page.html"),
      PolicyDecision::Allow);
  EXPECT_TRUE(web().evaluated().empty());

  // Still offline, and this time the request is a main document, yet a popover gets neither the
  // clearing script nor the error page.
  VAzazuzoView popover(harness.services, kViewPopover);
  auto& popWeb = static_cast<platform::test::TestWebView&>(popover.webView());
  EXPECT_EQ(popWeb.requestNavigation("http://h/p.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_TRUE(popWeb.evaluated().empty());
  EXPECT_TRUE(popWeb.requestedUrls().empty());
}

TEST_F(NavigationDecisionTest, OfflineHttpMainDocumentShowsTheErrorPage) {
  harness.platform.network.connected = false;
  EXPECT_EQ(web().requestNavigation("http://h/a.html", NavigationType::LinkClicked),
            PolicyDecision::Cancel);
  // The request is cancelled and the view then asks for the local error page itself, which shows
  // up as one requested address.
  ASSERT_EQ(web().requestedUrls().size(), 1u);
  EXPECT_EQ(web().requestedUrls()[0], "file://" + (harness.bundle() / "error/error.html").string());

  // Only the exact scheme "http" goes offline; https and files load as asked.
  EXPECT_EQ(web().requestNavigation("https://h/a.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().requestNavigation("file:///a.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  // The count is still 1, so neither of the two later loads brought up the error page again.
  EXPECT_EQ(web().requestedUrls().size(), 1u);
}

// Only a main document on the web, at another host than the page's, is
// handed to the system; local pages (no host) and frames stay in the engine.
TEST_F(NavigationDecisionTest, OtherHostsLeaveTheApplicationWhenTheViewAsks) {
  struct Case {
    const char* name;
    std::string page;
    std::string url;
    std::string mainDocument;  // empty: the request is a main document
    bool outside;
  };
  const std::string widgetPage = "file://" + (harness.bundle() / "widget/index.html").string();
  const std::string offlinePage = "file://" + (harness.bundle() / "error/error.html").string();
  // Hosts are compared letter for letter, so HOME.example counts as another host than
  // home.example. The scheme does not keep an address inside: https at another host leaves just as
  // http does.
  const std::vector<Case> cases = {
      {"same host", "http://home.example/index.html", "http://home.example/b.html", "", false},
      {"other host", "http://home.example/index.html", "http://elsewhere.example/", "", true},
      {"https at another host", "http://home.example/index.html", "https://elsewhere.example/", "",
       true},
      {"host letter case differs", "http://home.example/", "http://HOME.example/x", "", true},
      {"link between widget pages", widgetPage, "file:///other/widget/b.html", "", false},
      {"the offline page", "http://home.example/index.html", offlinePage, "", false},
      {"web page from a widget page", widgetPage, "http://elsewhere.example/", "", true},
      {"frame of another host", "http://home.example/index.html", "http://ads.example/f.html",
       "http://home.example/index.html", false},
      {"data address", "http://home.example/index.html", "data:text/html,hi", "", false},
  };
  // Set once for the whole table; the page loads in the loop leave the flag in place.
  harness.view->mFlag |= kViewFlagOpenOtherHostsOutside;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.platform.openedExternally.clear();
    // The loaded page supplies the host that the requested address is compared with.
    harness.loadPage(c.page);
    const PolicyDecision decision =
        web().requestNavigation(c.url, NavigationType::LinkClicked, c.mainDocument);
    // Leaving means both at once: the engine cancels the load and the system receives the address.
    EXPECT_EQ(decision == PolicyDecision::Cancel && !harness.platform.openedExternally.empty(),
              c.outside);
    EXPECT_EQ(harness.platform.openedExternally,
              c.outside ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  }

  // Without the flag nothing leaves; commands come first in any case.
  harness.platform.openedExternally.clear();
  // The flag is still set here, but the command is cancelled as a command and is not opened
  // outside.
  EXPECT_EQ(web().requestNavigation("zod://zodNone.x/", NavigationType::Other),
            PolicyDecision::Cancel);
  harness.view->mFlag &= ~kViewFlagOpenOtherHostsOutside;
  // This address went outside in the table above; with the flag cleared it is an ordinary allowed
  // load.
  EXPECT_EQ(web().requestNavigation("http://elsewhere.example/", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_TRUE(harness.platform.openedExternally.empty());
}

TEST_F(NavigationDecisionTest, TheLastRuleDecidesMainDocumentLoads) {
  int asked = 0;
  // The rule captures the local counter by reference, so it must not be called after the test body
  // ends.
  harness.decider.protectedHistoryRule = [&](BridgeView&, const platform::NavigationRequest& r) {
    ++asked;
    return r.url.ends_with("blocked.html") ? PolicyDecision::Cancel : PolicyDecision::Allow;
  };
  EXPECT_EQ(web().requestNavigation("file:///blocked.html", NavigationType::LinkClicked),
            PolicyDecision::Cancel);
  EXPECT_EQ(web().requestNavigation("file:///a.html", NavigationType::Other, "file:///top.html"),
            PolicyDecision::Allow);
  // Two requests were made but the rule was asked once, because the second was a frame inside
  // top.html.
  EXPECT_EQ(asked, 1);
}

TEST_F(NavigationDecisionTest, EveryFinishedLoadGetsThePageScriptThenTheOnloadCall) {
  harness.quorelJs = "var zod={};";
  web().clearEvaluated();
  harness.loadPage("file://" + (harness.bundle() / "widget" / "x.html").string());
  // The order matters: the page script runs first, so the zod object it defines exists by the time
  // zodOnload is called.
  EXPECT_EQ(web().evaluated(), (std::vector<std::string>{"var zod={};", "window.zodOnload(0)"}));
}

}  // namespace
}  // namespace corvane
