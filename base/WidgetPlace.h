#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// What path resolution needs to know of the widget a page belongs to.
struct WidgetPlace {
  std::string dataFolder;     // the widget's data folder (created when missing)
  bool isMainWidget = false;  // the main widget keeps its resources in the bundle
};

using WidgetPlaceLookup = std::function<std::optional<WidgetPlace>()>;

}  // namespace corvane
