#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/WidgetPlace.h"

namespace corvane {

namespace platform {
class Platform;
}
class CBrowserWindow;
class PluginRegistry;
class VAzazuzoView;

// The engine-wide services every page view borrows. Owned by whoever owns
// the views (the browser controller); outlives every view.
struct BrowserServices {
  platform::Platform* platform = nullptr;
  const PluginRegistry* plugins = nullptr;
  // The page script text evaluated in every page after it loads.
  const std::string* quorelJs = nullptr;
  CBrowserWindow* navigationDelegate = nullptr;
  // The widget a view's page belongs to; absent when none is known.
  std::function<std::optional<WidgetPlace>(const VAzazuzoView&)> widgetOfView;
  // Console lines of every page, when someone wants them.
  std::function<void(const std::string&)> consoleSink;
};

}  // namespace corvane
