#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoView;
class WWidgetMgr;

// zodCorvane: what page script may ask about the engine and its widgets
// (platform id, engine version, platform code, the widgets of the widget-app
// folder, the current and the main widget); it also clears the web cache and
// quits the application once the user agrees.
class EUExCorvane : public EUExPlugin<EUExCorvane> {
 public:
  // The platform code of this engine.
  static constexpr int kPlatformCode = 0;

  explicit EUExCorvane(PluginHost* view) : EUExPlugin(view) {}

  static const MethodTable& methodTable();

  void getId(const std::vector<std::string>& args);
  void getVersion(const std::vector<std::string>& args);
  void getPlatform(const std::vector<std::string>& args);
  void getWidgetNumber(const std::vector<std::string>& args);
  void getWidgetInfo(const std::vector<std::string>& args);
  void getCurrentWidgetInfo(const std::vector<std::string>& args);
  void getMainWidgetId(const std::vector<std::string>& args);
  void cleanCache(const std::vector<std::string>& args);
  void exit(const std::vector<std::string>& args);

 private:
  VAzazuzoView* page() const;
  WWidgetMgr* widgetManager() const;
  // The widget of the calling page, or null.
  WidgetPtr currentWidget() const;
};

}  // namespace corvane
