/*
 * Answers page scripts about the engine, its widgets and the platform, and handles cache clearing
 * and quitting. The methods reach their data from the page's view: through its controller to the
 * widget manager, or to the widget the view belongs to. Each link can be null, and the methods
 * turn that into an error, a default value or a not-found code.
 */
#include "plugins/corvane/EUExCorvane.h"

#include <cstdlib>

#include "browser/BrowserServices.h"
#include "browser/ExitConfirmation.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "platform/Platform.h"
#include "plugins/corvane/WidgetDescription.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

// cleanCache uses this pair as well, for done and refused.
constexpr int kFound = 0;
constexpr int kNotFound = 1;

}  // namespace

const EUExCorvane::MethodTable& EUExCorvane::methodTable() {
  static const MethodTable table{
      {"getId", &EUExCorvane::getId},
      {"getVersion", &EUExCorvane::getVersion},
      {"getPlatform", &EUExCorvane::getPlatform},
      {"getWidgetNumber", &EUExCorvane::getWidgetNumber},
      {"getWidgetInfo", &EUExCorvane::getWidgetInfo},
      {"getCurrentWidgetInfo", &EUExCorvane::getCurrentWidgetInfo},
      {"getMainWidgetId", &EUExCorvane::getMainWidgetId},
      {"cleanCache", &EUExCorvane::cleanCache},
      {"exit", &EUExCorvane::exit},
  };
  return table;
}

VAzazuzoView* EUExCorvane::page() const {
  // The cast gives null both when there is no view and when the view is of another kind, so
  // callers need one check.
  return dynamic_cast<VAzazuzoView*>(meBrwView());
}

WWidgetMgr* EUExCorvane::widgetManager() const {
  VAzazuzoView* view = page();
  // Unlike currentWidget(), this has no fallback: a view without a controller has no manager.
  return view != nullptr && view->meBrwCtrler != nullptr ? view->meBrwCtrler->mwWgtMgr() : nullptr;
}

WidgetPtr EUExCorvane::currentWidget() const {
  VAzazuzoView* view = page();
  if (view == nullptr) {
    return nullptr;
  }
  if (view->meBrwCtrler != nullptr) {
    return view->meBrwCtrler->widgetOfView(*view);
  }
  return view->mwWgt;
}

void EUExCorvane::getId(const std::vector<std::string>&) {
  WWidgetMgr* manager = widgetManager();
  const auto platformId = manager != nullptr ? manager->corvaneID() : std::nullopt;
  // No manager, no id and an empty id all lead to the same failure message.
  if (!platformId || platformId->empty()) {
    jsFailedWithOpId(0, 0, "corvane not register success");
    return;
  }
  jsSuccessWithText("zodCorvane.cbGetId", 0, kDataText, *platformId);
}

void EUExCorvane::getVersion(const std::vector<std::string>&) {
  WWidgetMgr* manager = widgetManager();
  const auto version = manager != nullptr ? manager->CorvaneVersion() : std::nullopt;
  if (!version || version->empty()) {
    jsFailedWithOpId(0, 0, "no version");
    return;
  }
  jsSuccessWithText("zodCorvane.cbGetVersion", 0, kDataText, *version);
}

void EUExCorvane::getPlatform(const std::vector<std::string>&) {
  // Needs neither a view nor a manager, as the code is a constant.
  jsSuccessWithName("zodCorvane.cbGetPlatform", 0, kDataInt, kPlatformCode);
}

void EUExCorvane::getWidgetNumber(const std::vector<std::string>&) {
  WWidgetMgr* manager = widgetManager();
  // Without a manager the page is told 0, not an error.
  jsSuccessWithName("zodCorvane.cbGetWidgetNumber", 0, kDataInt,
                    manager != nullptr ? manager->widgetNumber() : 0);
}

void EUExCorvane::getWidgetInfo(const std::vector<std::string>& args) {
  WWidgetMgr* manager = widgetManager();
  const WidgetPtr widget =
      manager != nullptr ? manager->wgtDataByID(std::atoi(arg(args, 0).c_str())) : nullptr;
  if (!widget) {
    // A miss is still sent through the success callback, but as the number 1 where a hit sends
    // JSON; the page tells them apart by the data type.
    jsSuccessWithName("zodCorvane.cbGetWidgetInfo", 0, kDataInt, kNotFound);
    return;
  }
  jsSuccessWithText("zodCorvane.cbGetWidgetInfo", 0, kDataJson, widgetDescriptionJson(*widget));
}

void EUExCorvane::getCurrentWidgetInfo(const std::vector<std::string>&) {
  const WidgetPtr widget = currentWidget();
  if (!widget) {
    jsSuccessWithName("zodCorvane.cbGetCurrentWidgetInfo", 0, kDataInt, kNotFound);
    return;
  }
  jsSuccessWithText("zodCorvane.cbGetCurrentWidgetInfo", 0, kDataJson,
                    widgetDescriptionJson(*widget));
}

void EUExCorvane::getMainWidgetId(const std::vector<std::string>&) {
  WWidgetMgr* manager = widgetManager();
  const WidgetPtr mainWgt = manager != nullptr ? manager->mainWidget() : nullptr;
  // Without a main widget or its app id the answer is the text "-1". An app id that is set but
  // empty is passed on as it is.
  const std::string appId = mainWgt && mainWgt->appId ? *mainWgt->appId : std::to_string(-1);
  jsSuccessWithText("zodCorvane.cbGetMainWidgetId", 0, kDataText, appId);
}

void EUExCorvane::cleanCache(const std::vector<std::string>&) {
  const WidgetPtr widget = currentWidget();
  // Only a page of the main widget may clear the caches, because the call acts on the platform and
  // not on a single widget.
  if (!widget || widget->wgtType != kWgtTypeMain || meBrwView() == nullptr) {
    jsSuccessWithName("zodCorvane.cbCleanCache", 0, kDataInt, kNotFound);
    return;
  }
  meBrwView()->platform().clearWebCaches();
  jsSuccessWithName("zodCorvane.cbCleanCache", 0, kDataInt, kFound);
}

void EUExCorvane::exit(const std::vector<std::string>&) {
  VAzazuzoView* view = page();
  if (view == nullptr) {
    return;
  }
  // Nothing is ended here: the terminate function is handed to the confirmation, along with the
  // platform.
  askToQuitApplication(view->platform(), view->services().terminateApplication);
}

}  // namespace corvane
