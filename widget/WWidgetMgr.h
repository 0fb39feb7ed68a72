#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/ExtractLimits.h"
#include "platform/DeviceProfile.h"
#include "widget/WWidget.h"
#include "widget/WidgetPaths.h"

namespace corvane {

// The one object that knows the widgets: it sets up the main widget at
// start-up (registry row, folders, absolute paths), finds sub widgets,
// plug-in widgets and the widgets of the widget-app folder on demand, and
// answers where a widget keeps its data.
//
// Folders, development mode and the device identifier are read from the
// engine's process-wide values at each use, so the manager may be created
// before they are fixed. Records are returned as shared pointers; null
// stands for "absent".
class WWidgetMgr {
 public:
  // App ids of the two app-center pages, made in memory at start-up.
  static constexpr const char* kLoginAppId = "9999998";
  static constexpr const char* kMoreAppsAppId = "9999997";

  // Whether `writeWgtToDB` may create the widget table for a new row.
  enum class CreateTab { No, Yes };

  WWidgetMgr() = default;
  WWidgetMgr(const WWidgetMgr&) = delete;
  WWidgetMgr& operator=(const WWidgetMgr&) = delete;

  // --- Settings, given by the engine before loadMainWidget -----------------
  // The device the engine presents (borrowed; a default phone when unset):
  // its identifier goes into every record.
  void setDeviceProfile(const platform::DeviceProfile* device) { device_ = device; }
  // The app-center server's base address (scheme and host) that the two
  // app-center pages start from.
  void setAppCenterBaseUrl(std::string baseUrl) { appCenterBaseUrl_ = std::move(baseUrl); }
  // The origin of the app-center server ("http://host:port" as the bridge
  // compares them): the login and more-apps pages may use the bridge from
  // there, and no other widget may.
  void setAppCenterOrigin(std::string origin) { appCenterOrigin_ = std::move(origin); }
  // The engine version from the information file; an empty text means none.
  void setEngineVersion(std::string version);
  std::optional<std::string> CorvaneVersion() const { return engineVersion_; }
  // How far an archive the manager unpacks may expand; the same limit as
  // the pages'.
  void setArchiveLimits(ExtractLimits limits) { archiveLimits_ = std::move(limits); }

  // --- Start-up ------------------------------------------------------------
  // Reads or writes the main widget's registry row, prepares the documents
  // folders and makes the app-center pages (or, in development mode,
  // unpacks the sample widget). Runs once, before any page loads.
  void loadMainWidget();

  // The main widget with absolute paths; null before loadMainWidget. A main
  // widget without "config.xml" has a record made from the defaults.
  WidgetPtr mainWidget() const { return wMainWgt_; }
  WidgetPtr wMainWgt() const { return wMainWgt_; }

  // --- Lookups ---------------------------------------------------------------
  // The folder `widget` keeps its data in, created when missing: the
  // documents folder "apps/<appId>" for the main widget, its own folder for
  // every other kind. Empty for a record without a folder.
  std::string curWidgetPath(const WWidget& widget) const;

  // A sub widget installed in the documents folder "widgets", or one of the
  // app-center pages. Only sub-widget rows are consulted. Built once per run; a sub widget whose
  // "config.xml" has a new version is re-read and its row refreshed. Null when there is no such
  // widget, or when `appId` is not a plain folder name.
  WidgetPtr wgtDataByAppId(const std::string& appId);

  // A plug-in widget shipped in the "plugin" folder of `current`; never
  // stored or kept. Null when it has no "config.xml" or when `appId` is
  // not a plain folder name.
  WidgetPtr wgtPluginDataByAppId(const std::string& appId, const WWidget& current) const;

  // Forgets an installed sub widget for this run and deletes its registry
  // rows (rows of other kinds under the same app id stay); true when rows
  // were there and the delete succeeded.
  bool removeWgtByAppId(const std::string& appId);

  // Lists the widget-app folder into the registry again and returns how
  // many widgets it holds; wgtDataByID reads this list.
  int widgetNumber();
  WidgetPtr wgtDataByID(int index) const;

  // Stores a record with relative paths: refreshes the first row of its app
  // id and kind, or adds a new row. A record without a platform id gets the stored
  // one. True when the registry accepted it.
  bool writeWgtToDB(WWidget& widget, CreateTab createTab);

  // --- Platform id -------------------------------------------------------------
  std::optional<std::string> corvaneID() const;
  bool isHaveCorvaneId() const;

 private:
  const platform::DeviceProfile& device() const;
  std::optional<std::string> deviceIdentifier() const;
  // The engine's folders, and the form local addresses take on this device.
  WidgetFolders engineFolders() const;
  // True when what "config.xml" says no longer matches the stored record.
  bool configDiffersFrom(const WWidget& stored, const std::string& configPath) const;
  // Whether the stored main widget record still stands for the bundle's
  // "config.xml" (same app id and version), telling the author why not.
  bool keepsStoredMain(const WWidget& stored, const std::string& configPath,
                       const std::string& version) const;
  // Tells the widget's author something on the terminal and in the engine log.
  void noticeToAuthor(const std::string& text) const;

  void initMainWidget();
  void createReqFolder() const;
  void unZipNormal() const;
  void initLoginAndMoreWidget();
  void createTmpFolder() const;
  void loadAllWidget() const;

  std::string appCenterBaseUrl_;
  std::string appCenterOrigin_;
  std::optional<std::string> engineVersion_;
  ExtractLimits archiveLimits_;

  WidgetPtr wMainWgt_;
  // Records built this run: sub widgets and the app-center pages.
  std::map<std::string, WidgetPtr> wgtDict_;
  // The widgets of the widget-app folder as last listed by widgetNumber.
  std::vector<WidgetPtr> wgtArr_;
  const platform::DeviceProfile* device_ = nullptr;
};

}  // namespace corvane
