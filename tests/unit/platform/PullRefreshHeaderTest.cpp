/*
 * Drives PullRefreshHeader with scroll offsets, which are negative while the list is pulled down.
 * A pull past the distance, between 64 and 66 here, leads from Normal to Pulling; released then
 * answers true and starts Loading, which lasts until finished is called.
 */
#include "platform/PullRefreshHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::platform {
namespace {

using State = PullRefreshHeader::State;

TEST(PullRefreshHeaderTest, OnlyAPullBeyondTheDistanceRefreshesOnRelease) {
  PullRefreshHeader header;
  std::vector<State> changes;
  header.onStateChange = [&](State state) { changes.push_back(state); };
  EXPECT_STREQ(header.statusText(), "下拉刷新...");

  header.scrolled(-64);
  EXPECT_EQ(header.state(), State::Normal);
  EXPECT_FALSE(header.released(-64));
  EXPECT_EQ(header.topInset(), 0.0);

  header.scrolled(-66);
  EXPECT_EQ(header.state(), State::Pulling);
  EXPECT_STREQ(header.statusText(), "释放刷新...");
  EXPECT_TRUE(header.arrowTurned());
  // Back above the distance: normal again.
  header.scrolled(-30);
  EXPECT_EQ(header.state(), State::Normal);
  EXPECT_FALSE(header.arrowTurned());

  header.scrolled(-80);
  // The pull has shrunk from 80 to 66 by the release, which is still beyond the distance.
  EXPECT_TRUE(header.released(-66));
  EXPECT_EQ(header.state(), State::Loading);
  EXPECT_STREQ(header.statusText(), "正在加载...");
  EXPECT_TRUE(header.spinning());
  EXPECT_FALSE(header.arrowShown());
  EXPECT_EQ(header.topInset(), 60.0);
  // While loading the inset follows the pull, up to 60; no second refresh.
  header.scrolled(-20);
  EXPECT_EQ(header.topInset(), 20.0);
  header.scrolled(-200);
  EXPECT_EQ(header.topInset(), 60.0);
  EXPECT_FALSE(header.released(-200));

  header.finished();
  EXPECT_EQ(header.state(), State::Normal);
  EXPECT_EQ(header.topInset(), 0.0);
  EXPECT_FALSE(header.spinning());
  // Only real changes are reported: scrolling within Normal or Loading adds no entry.
  EXPECT_EQ(changes, (std::vector<State>{State::Pulling, State::Normal, State::Pulling,
                                         State::Loading, State::Normal}));
}

TEST(PullRefreshHeaderTest, TheLastUpdateIsWrittenOnATwelveHourClock) {
  // Midnight and noon both show 12 and differ by AM and PM; 23 becomes 23 - 12 = 11.
  struct Case {
    int hour;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "上次更新时间: 03/07/2026 12:05:AM"}, Case{9, "上次更新时间: 03/07/2026 09:05:AM"},
        Case{12, "上次更新时间: 03/07/2026 12:05:PM"},
        Case{23, "上次更新时间: 03/07/2026 11:05:PM"}}) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026, and the
    // expected text puts the month first.
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = c.hour;
    when.tm_min = 5;
    EXPECT_EQ(lastUpdatedText(when), c.text);
  }
}

}  // namespace
}  // namespace corvane::platform
