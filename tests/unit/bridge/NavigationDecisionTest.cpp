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
  EXPECT_EQ(web().requestNavigation("http://h/next.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().evaluated(), std::vector<std::string>{"zod.queue.commands = [];"});
}

TEST_F(NavigationDecisionTest, FramesAndOtherViewsAreAllowedUntouched) {
  harness.platform.network.connected = false;
  web().clearEvaluated();
  // A frame loading http while offline is allowed: the offline page is only for main documents.
  EXPECT_EQ(
      web().requestNavigation("http://h/frame.html", NavigationType::Other, "file:///page.html"),
      PolicyDecision::Allow);
  EXPECT_TRUE(web().evaluated().empty());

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
  ASSERT_EQ(web().requestedUrls().size(), 1u);
  EXPECT_EQ(web().requestedUrls()[0], "file://" + (harness.bundle() / "error/error.html").string());

  // Only the exact scheme "http" goes offline; https and files load as asked.
  EXPECT_EQ(web().requestNavigation("https://h/a.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().requestNavigation("file:///a.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().requestedUrls().size(), 1u);
}

TEST_F(NavigationDecisionTest, OtherHostsLeaveTheApplicationWhenTheViewAsks) {
  harness.view->mFlag |= kViewFlagOpenOtherHostsOutside;
  harness.loadPage("http://home.example/index.html");
  EXPECT_EQ(web().requestNavigation("http://home.example/b.html", NavigationType::LinkClicked),
            PolicyDecision::Allow);
  EXPECT_EQ(web().requestNavigation("http://elsewhere.example/", NavigationType::LinkClicked),
            PolicyDecision::Cancel);
  EXPECT_EQ(harness.platform.openedExternally,
            std::vector<std::string>{"http://elsewhere.example/"});
  // Commands still come first.
  EXPECT_EQ(web().requestNavigation("zod://zodNone.x/", NavigationType::Other),
            PolicyDecision::Cancel);
  EXPECT_EQ(harness.platform.openedExternally.size(), 1u);
}

TEST_F(NavigationDecisionTest, TheLastRuleDecidesMainDocumentLoads) {
  int asked = 0;
  harness.decider.protectedHistoryRule = [&](BridgeView&, const platform::NavigationRequest& r) {
    ++asked;
    return r.url.ends_with("blocked.html") ? PolicyDecision::Cancel : PolicyDecision::Allow;
  };
  EXPECT_EQ(web().requestNavigation("file:///blocked.html", NavigationType::LinkClicked),
            PolicyDecision::Cancel);
  EXPECT_EQ(web().requestNavigation("file:///a.html", NavigationType::Other, "file:///top.html"),
            PolicyDecision::Allow);
  EXPECT_EQ(asked, 1);
}

TEST_F(NavigationDecisionTest, EveryFinishedLoadGetsThePageScriptThenTheOnloadCall) {
  harness.quorelJs = "var zod={};";
  web().clearEvaluated();
  harness.loadPage("file:///x.html");
  EXPECT_EQ(web().evaluated(), (std::vector<std::string>{"var zod={};", "window.zodOnload(0)"}));
}

}  // namespace
}  // namespace corvane
