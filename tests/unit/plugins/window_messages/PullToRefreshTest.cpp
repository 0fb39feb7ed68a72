#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/VAzazuzoViewBounceView.h"
#include "plugins/window/EUExWindow.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using platform::ScrollState;
using platform::test::TestWebView;
using testing::PluginHarness;

std::string event(int edge, int state) {
  return "if(zodWindow.onBounceStateChange!=null){zodWindow.onBounceStateChange(" +
         std::to_string(edge) + "," + std::to_string(state) + ");}";
}

// A 320 x 460 page view whose content is 1000 points high: the bottom edge
// is past its threshold beyond an offset of 1000 + 65 - 460 = 605.
class PullToRefreshTest : public ::testing::Test {
 protected:
  PullToRefreshTest() {
    harness.registerPlugin<EUExWindow>("EUExWindow");
    harness.view->setFrame({0, 0, 320, 460});
  }

  TestWebView& web() { return harness.web(); }
  ScrollState at(double offset, bool dragging = true) { return {offset, 1000, 460, dragging}; }
  // Drags through `offsets` and lets go at the last; the events the page got.
  std::vector<std::string> pull(const std::vector<double>& offsets) {
    harness.takeEvaluated();
    for (double offset : offsets) {
      web().playScroll(at(offset));
    }
    web().playDragEnd(at(offsets.back(), false));
    return harness.takeEvaluated();
  }

  PluginHarness harness;
};

TEST_F(PullToRefreshTest, SetBounceLetsThePageBePulled) {
  harness.call("zodWindow", "setBounce", {"1"});
  EXPECT_EQ(web().bounces, platform::Bounces::Yes);
  harness.call("zodWindow", "setBounce", {"7"});
  EXPECT_EQ(web().bounces, platform::Bounces::Yes) << "other values change nothing";
  harness.call("zodWindow", "setBounce", {""});
  EXPECT_EQ(web().bounces, platform::Bounces::No);
}

TEST_F(PullToRefreshTest, PullingTheTopPastTheThresholdAndReleasingStartsLoading) {
  harness.call("zodWindow", "notifyBounceEvent", {"0", "1"});
  // From the initial state 0, the first step under the threshold reports 1.
  EXPECT_EQ(pull({-20, -40, -70, -80}),
            (std::vector<std::string>{event(0, 0), event(0, 1), event(0, 2)}));
  EXPECT_NE(harness.view->mFlag & kViewFlagTopBounceLoading, 0u);

  // While loading the gap is held open and further pulls say nothing.
  web().playScroll(at(-50, false));
  EXPECT_EQ(web().contentInset.top, 60);
  EXPECT_TRUE(pull({-30, -90}).empty());

  harness.call("zodWindow", "resetBounceView", {""});
  EXPECT_EQ(web().contentInset, (TestWebView::Inset{0, 0, 0}));
  EXPECT_EQ(harness.view->mFlag & kViewFlagTopBounceLoading, 0u);
}

TEST_F(PullToRefreshTest, TheThresholdAndItsEdgeCases) {
  harness.call("zodWindow", "notifyBounceEvent", {"0", ""});
  struct Case {
    std::vector<double> offsets;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      // Let go under the threshold: no loading.
      {{-10, -64}, {event(0, 0)}},
      // Exactly -65 while dragging changes nothing; letting go there loads.
      {{-65}, {event(0, 2)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pull(c.offsets), c.events);
    harness.call("zodWindow", "resetBounceView", {"0"});
  }
  // A jump straight past the threshold while the state is still 0 (left
  // by the start, not reset by the finish) reports only the release.
  harness.view->mTopBounceState = 0;
  EXPECT_EQ(pull({-100}), std::vector<std::string>{event(0, 2)});
}

TEST_F(PullToRefreshTest, TheBottomEdgeCountsFromTheEndOfTheContent) {
  harness.call("zodWindow", "notifyBounceEvent", {"1"});
  EXPECT_EQ(pull({560, 600, 640}),
            (std::vector<std::string>{event(1, 0), event(1, 1), event(1, 2)}));
  web().playScroll(at(600, false));
  EXPECT_EQ(web().contentInset.bottom, 60);
}

TEST_F(PullToRefreshTest, NoEventsWhileTheEdgeIsNotWatched) {
  EXPECT_TRUE(pull({-30, -90}).empty());
  harness.call("zodWindow", "notifyBounceEvent", {"0", "1"});
  harness.call("zodWindow", "notifyBounceEvent", {"0", "0"});
  EXPECT_TRUE(pull({-30, -90}).empty());
}

TEST_F(PullToRefreshTest, AFullBounceViewFollowsThePull) {
  harness.call("zodWindow", "notifyBounceEvent", {"0", "1"});
  harness.call("zodWindow", "showBounceView", {"0", "", "1"});
  VAzazuzoViewBounceView* top = harness.view->mTopBounceView.get();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->statusText(), "Pull to refresh...");
  EXPECT_EQ(top->frame(), (platform::Rect{0, -460, 320, 460}));

  web().playScroll(at(-30));
  EXPECT_EQ(top->frame().y, -430) << "its bottom follows the page's top";
  web().playScroll(at(-80));
  EXPECT_EQ(top->statusText(), "Release to refresh...");
  web().playDragEnd(at(-80, false));
  web().playScroll(at(-75, false));
  EXPECT_EQ(top->statusText(), "Loading...");
  EXPECT_EQ(web().contentInset.top, 60);

  harness.call("zodWindow", "resetBounceView", {"0"});
  EXPECT_EQ(top->statusText(), "Pull to refresh...");
  EXPECT_EQ(web().contentInset, (TestWebView::Inset{0, 0, 0.2}));

  harness.call("zodWindow", "hiddenBounceView", {});
  EXPECT_TRUE(top->hidden());
  harness.call("zodWindow", "showBounceView", {"0", "", "1"});
  EXPECT_FALSE(top->hidden());
  EXPECT_EQ(harness.view->mTopBounceView.get(), top) << "shown again, not made anew";
}

TEST_F(PullToRefreshTest, TheBottomViewStaysBelowTheGrowingContent) {
  harness.call("zodWindow", "showBounceView", {"1", "#ff0000", "0"});
  VAzazuzoViewBounceView* bottom = harness.view->mBottomBounceView.get();
  ASSERT_NE(bottom, nullptr);
  web().playScroll({0, 1000, 460, false});
  EXPECT_EQ(bottom->frame().y, 1000);
  web().playScroll({100, 1500, 460, false});
  EXPECT_EQ(bottom->frame().y, 1400);
}

}  // namespace
}  // namespace corvane
