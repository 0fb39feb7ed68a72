#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/BackgroundWork.h"
#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;
class VAzazuzoWindowContainer;

// zodWidget: starts other widgets over the page's own, finishes the page's
// widget and hands a result to the page that started it, opens other
// applications, asks the widget's update address for a newer version and
// hands push notifications to the page.
class EUExWidget : public EUExPlugin<EUExWidget> {
 public:
  // The plugin's number in its error codes (1 22 MM EE).
  static constexpr int kPluginNumber = 22;
  // Answers of startWidget.
  enum StartAnswer { kStarted = 0, kEmptyAppId = 1, kNoSuchWidget = 2 };

  explicit EUExWidget(PluginHost* view);
  ~EUExWidget() override;

  static const MethodTable& methodTable();
  void clean() override;

  void startWidget(const std::vector<std::string>& args);
  void finishWidget(const std::vector<std::string>& args);
  void getOpenerInfo(const std::vector<std::string>& args);
  void loadApp(const std::vector<std::string>& args);
  void checkUpdate(const std::vector<std::string>& args);
  void setPushNotifyCallBack(const std::vector<std::string>& args);
  void getPushInfo(const std::vector<std::string>& args);

  // The widget `appId` names as this page may start it: one of the current
  // widget's plug-in widgets, or, from the main widget or in development
  // mode, an installed sub widget. Null otherwise.
  WidgetPtr getStartWgtByAppId(const std::string& appId) const;

 private:
  struct Transition {
    int animiId = 0;
    double seconds = 0.2;
  };

  // The browser's page view this plugin serves; null for other hosts.
  VAzazuzoView* page() const;
  VAzazuzoController* controller() const;
  // The window container that holds the page's window.
  VAzazuzoWindowContainer* currentContainer() const;
  // The widget of the page.
  WidgetPtr currentWidget() const;

  void bringRunningWidgetToFront(VAzazuzoWindowContainer& started, const Transition& transition);
  void loadNewWidget(const WidgetPtr& record, const Transition& transition,
                     const std::string& resultFunction, const std::string& openerInfo);
  void setOpenerFields(VAzazuzoWindowContainer& started, const Transition& transition,
                       const std::string& resultFunction, const std::string& openerInfo);
  void updateCallBack(const std::string& json);
  // The lower-cased scheme of an address; empty when it has none.
  static std::string schemeOf(std::string_view address);
  static bool isWebAddress(std::string_view address);
  // A call, message, mail or video call address, as the device plugins hand over.
  static bool isHandOffAddress(std::string_view address);
  // Answers every checkUpdate call that waited for the running check.
  void answerUpdateChecks(const std::string& json);

  std::unique_ptr<platform::Work> updateCheck_;
  int waitingUpdateAnswers_ = 0;
  // Expires with the plugin, so that a late answer of the system finds no page.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Lets answers of background work find the plugin while it exists.
  std::shared_ptr<EUExWidget*> self_ = std::make_shared<EUExWidget*>(this);
};

}  // namespace corvane
