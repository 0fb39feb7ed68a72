/*
 * Checks how app lists become tiles for two grids, and how a JSON reply becomes such an app list.
 * The tile functions take the items plus a callback that supplies the icon file, so no real icons
 * are needed here.
 */
#include "appcenter/SpaceTiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "appcenter/AppItem.h"

namespace corvane {
namespace {

using Look = platform::AppTile::Look;

// Ids run from "1" to count and the other fields keep their defaults, so a test sets only what it
// is about.
std::vector<AppItem> apps(int count) {
  std::vector<AppItem> items;
  for (int i = 1; i <= count; ++i) {
    AppItem item;
    item.appId = std::to_string(i);
    items.push_back(item);
  }
  return items;
}

const IconOf kNoIcon = [](const AppItem&) { return std::string(); };

TEST(SpaceTilesTest, RecommendedGridFillsSevenSlotsAndKeepsTheMoreEntry) {
  struct Case {
    int apps;
    bool more;
    std::size_t tiles;
    std::size_t placeholders;
  };
  // Placeholders fill up to seven slots and the more entry comes on top. Three apps with it give 3
  // + 4 + 1 = 8 tiles; nine apps need no filling and give 9 + 1 = 10, so nothing is cut off.
  for (const Case& c : {Case{0, true, 8, 7}, Case{3, true, 8, 4}, Case{3, false, 7, 4},
                        Case{7, true, 8, 0}, Case{9, true, 10, 0}, Case{9, false, 9, 0}}) {
    SCOPED_TRACE(c.apps);
    const auto tiles = recommendedTiles(apps(c.apps), c.more, kNoIcon);
    ASSERT_EQ(tiles.size(), c.tiles);
    EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(),
                            [](const auto& t) { return t.look == Look::Placeholder; }),
              static_cast<long>(c.placeholders));
    EXPECT_EQ(tiles.back().look == Look::MoreApps, c.more);
    if (c.more) {
      EXPECT_EQ(tiles.back().appId, "9999997");
    }
  }
}

TEST(SpaceTilesTest, MyGridShadesAppsNotInstalledAndShowsDownloads) {
  auto items = apps(3);
  items[0].downloadTag = DownloadTag::Installed;
  items[1].downloadTag = DownloadTag::Downloading;
  items[1].progress = 0.5;
  const auto tiles = myTiles(items, [](const AppItem& item) { return "/icons/" + item.appId; });
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].look, Look::App);
  EXPECT_EQ(tiles[1].look, Look::NotInstalled);
  EXPECT_TRUE(tiles[1].downloading);
  EXPECT_EQ(tiles[1].progress, 0.5);
  // The third item never had its download tag set, so the default state counts as not installed.
  EXPECT_EQ(tiles[2].look, Look::NotInstalled);
  EXPECT_EQ(tiles[2].iconFile, "/icons/3");
}

TEST(AppItemTest, ListsKeepValidAppsAndRefuseBadAppIds) {
  const auto reply = readAppList(
      R"({"myAppList":[{"appId":"12","id":"s","name":"it's"},{"appId":"../1"},{"appId":5},"x"]})",
      "myAppList");
  ASSERT_EQ(reply.kind, AppListReply::Kind::List);
  // Of four elements, "../1" and the bare string are dropped without spoiling the rest, while the
  // number 5 is accepted and becomes the text "5".
  ASSERT_EQ(reply.apps.size(), 2u);
  EXPECT_EQ(reply.apps[0].appName, "it's");
  EXPECT_EQ(reply.apps[1].appId, "5");
  EXPECT_EQ(readAppList(" -1\n", "myAppList").kind, AppListReply::Kind::Empty);
  EXPECT_EQ(readAppList("[1]", "myAppList").kind, AppListReply::Kind::Unusable);
  EXPECT_FALSE(appFromJson(R"({"appId":"1 OR 1"})"));
}

}  // namespace
}  // namespace corvane
