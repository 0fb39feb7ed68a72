#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appcenter/AppItem.h"
#include "platform/AppCenterUi.h"

namespace corvane {

// The local image of an app's icon; empty when there is none yet.
using IconOf = std::function<std::string(const AppItem&)>;

// The recommended grid, slot by slot: the apps; placeholders until seven
// slots are filled; then the more-apps entry when `moreDisplay`. The entry
// stays after any number of apps (the grid grows by rows).
std::vector<platform::AppTile> recommendedTiles(const std::vector<AppItem>& apps, bool moreDisplay,
                                                const IconOf& iconOf);
// The user's grid: an app not installed yet shows shaded, a download its
// progress.
std::vector<platform::AppTile> myTiles(const std::vector<AppItem>& apps, const IconOf& iconOf);

}  // namespace corvane
