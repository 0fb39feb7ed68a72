#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appcenter/AppCenterReports.h"
#include "appcenter/AppCenterStore.h"
#include "appcenter/AppItem.h"
#include "appcenter/HttpFlights.h"
#include "appcenter/SessionKeyFile.h"
#include "archive/ExtractLimits.h"
#include "platform/AppCenterUi.h"
#include "widget/WWidget.h"

namespace corvane {

namespace platform {
class Platform;
}

// Where the app center lives and what it may do.
struct AppCenterSetup {
  std::string baseUrl;               // the app-center server: scheme and host
  std::filesystem::path documents;   // the home's Documents folder
  std::filesystem::path privateDir;  // the home's Library folder
  ExtractLimits limits;              // how far an installed archive may expand
};

// What the app center asks of the rest of the engine.
struct AppCenterHooks {
  std::function<WidgetPtr()> mainWidget;
  // Script for the root window's main page (starting widgets).
  std::function<void(const std::string& script)> evaluateInRootView;
  // The screen came up over the pages: what shows above them (the
  // advertisement) steps aside.
  std::function<void()> shown;
  // The screen was closed: the tool bar and the root page follow.
  std::function<void()> closed;
  // The server took a removal: the widget manager forgets the widget.
  std::function<void(const std::string& appId)> forgetWidget;
  std::function<void(const std::string&)> log;
  // Milliseconds since 1970; replaceable in tests.
  std::function<std::int64_t()> nowMs;
};

// The app center: the server's recommended apps and the user's own, login
// through the server's login widget, downloads and installs of widget
// archives, removals, and the reports of each to the server. One per
// engine; its screen is drawn by the platform.
class AppCenter {
 public:
  static constexpr const char* kLoginAppId = "9999998";
  static constexpr const char* kMoreAppsAppId = "9999997";

  AppCenter(platform::Platform& platform, net::HttpClient& http, AppCenterSetup setup,
            AppCenterHooks hooks);
  ~AppCenter();
  AppCenter(const AppCenter&) = delete;
  AppCenter& operator=(const AppCenter&) = delete;

  void open();
  bool hasShowTag() const { return showTag_; }
  bool startWgtShowLoading() const { return startWgtShowLoading_; }
  // A widget start the app center asked for ended: 0 loaded, 1 no such
  // widget, 2 failed to load.
  void hideLoading(int type, const std::string& appId);
  // The main widget is in front again after a widget the app center
  // started has finished: the screen shows again.
  void mainWidgetInFront();

  // From zodAppCenter.
  void userLoginSuccess(const std::string& json);
  void userLoginFail();
  void moreAppDownload(const std::string& json);
  void loginOut();
  std::optional<std::string> sessionKey() const { return keyFile_.read(); }
  const std::string& baseUrl() const { return setup_.baseUrl; }

  // Screen events.
  void appItemClick(const std::string& appId);
  void askToRemove(const std::string& appId);
  void appPressLongForDelete(const std::string& appId);
  void appCenterCloseBtnClick();
  void appCenterSetting() { userLoginStart(); }
  void notifyAppCenterReloadData();

  // For tests and the end-to-end checks.
  const std::vector<AppItem>& recommended() const { return recmdApps_; }
  const std::vector<AppItem>& myApps() const { return myApps_; }
  bool userHasLogin() const { return userHasLogin_; }
  AppCenterStore* store() { return store_.get(); }
  std::filesystem::path widgetsDir() const { return setup_.documents / "widgets"; }
  std::filesystem::path dataDir() const { return mainWgtPath_ / "data"; }

 private:
  void initForDisplay();
  platform::AppCenterUi::Events screenEvents();
  platform::AppCenterUi* screen() const;
  bool isConnected() const;
  void alert(const std::string& title, const std::string& message);
  void log(const std::string& line) const;
  std::string nowText() const;
  ReportSender sender() const;
  std::string setting(const char* key) const;
  void takeUserFromSettings();
  // The refresh header's last-update line for now, kept in the settings.
  std::string lastRefreshText();

  void loadRecommended(bool refresh);
  void recommendedArrived(long status, const std::string& body, bool refresh);
  void loadMine();
  void mineArrived(long status, const std::string& body);
  void drawRecommended();
  void drawMine();
  // The icon of `item` in the cache, fetched when missing; `stored` runs
  // once it is there (or never, when it cannot be had).
  void withIcon(const AppItem& item, std::function<void(const std::string& iconFile)> stored);
  std::filesystem::path iconFile(const std::string& appId) const;

  void userLoginStart();
  void sessionKeyArrived(long status, const std::string& body);
  void startInstalled(const std::string& appId);
  void download(const AppItem& item);
  void downloadEnded(const std::string& appId, bool succeeded, long status);
  void install(AppItem item);
  void removeFromMine(const std::string& appId);
  AppItem* findIn(std::vector<AppItem>& items, const std::string& appId);
  std::optional<AppItem> itemFor(const std::string& appId);
  bool isInstalled(const std::string& appId);

  platform::Platform& platform_;
  AppCenterSetup setup_;
  AppCenterHooks hooks_;
  SessionKeyFile keyFile_;
  HttpFlights flights_;
  net::HttpClient& http_;
  std::unique_ptr<AppCenterStore> store_;
  std::unique_ptr<AppCenterReports> reports_;

  bool prepared_ = false;
  bool showTag_ = false;
  bool startWgtShowLoading_ = false;
  bool userHasLogin_ = false;
  bool needDownload_ = false;
  bool actionShowed_ = false;
  bool refreshing_ = false;
  bool widgetInFront_ = false;
  std::string portalID_;
  std::filesystem::path mainWgtPath_;
  std::string currentSessionKey_;
  std::string availableSessionKey_;
  std::string activeAppId_;
  std::string userID_;
  std::vector<AppItem> recmdApps_;
  std::vector<AppItem> myApps_;
  std::map<std::string, HttpFlights::Id> downloads_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
