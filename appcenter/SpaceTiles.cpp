/*
 * Turns app lists into the tiles of two grids. Both builders pass each app through tileOf, keep
 * the list's order and then add what is special to their grid. An empty IconOf throws as soon as
 * there is an app to show.
 */
#include "appcenter/SpaceTiles.h"

namespace corvane {

namespace {

constexpr std::size_t kFilledSlots = 7;

platform::AppTile tileOf(const AppItem& item, const IconOf& iconOf) {
  platform::AppTile tile;
  tile.appId = item.appId;
  tile.name = item.appName;
  tile.iconFile = iconOf(item);
  tile.downloading = item.downloadTag == DownloadTag::Downloading;
  // Copied whatever the state; it describes a download only while `downloading` is set.
  tile.progress = item.progress;
  return tile;
}

}  // namespace

std::vector<platform::AppTile> recommendedTiles(const std::vector<AppItem>& apps, bool moreDisplay,
                                                const IconOf& iconOf) {
  std::vector<platform::AppTile> tiles;
  for (const AppItem& item : apps)
    tiles.push_back(tileOf(item, iconOf));
  // Five apps get two placeholders, nine get none.
  while (tiles.size() < kFilledSlots) {
    platform::AppTile placeholder;
    placeholder.look = platform::AppTile::Look::Placeholder;
    tiles.push_back(placeholder);
  }
  // Added after the filling, so with seven apps or fewer it is the eighth tile.
  if (moreDisplay) {
    platform::AppTile more;
    more.appId = "9999997";
    more.name = "更多";
    more.look = platform::AppTile::Look::MoreApps;
    tiles.push_back(more);
  }
  return tiles;
}

std::vector<platform::AppTile> myTiles(const std::vector<AppItem>& apps, const IconOf& iconOf) {
  std::vector<platform::AppTile> tiles;
  for (const AppItem& item : apps) {
    platform::AppTile tile = tileOf(item, iconOf);
    // A running download gets this look too, and keeps its flag and progress beside it.
    if (item.downloadTag != DownloadTag::Installed)
      tile.look = platform::AppTile::Look::NotInstalled;
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

}  // namespace corvane
