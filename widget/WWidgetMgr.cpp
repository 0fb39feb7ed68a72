#include "widget/WWidgetMgr.h"

#include <iostream>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/ZipExtractor.h"
#include "base/BUtility.h"
#include "widget/ConfigValueReader.h"
#include "widget/WidgetConfig.h"
#include "widget/WidgetPaths.h"
#include "widget/WidgetSQL.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMainWidgetFolder = "widget";
constexpr const char* kSubWidgetsFolder = "widgets";
constexpr const char* kWidgetAppFolder = "corvane/widgetapp";
constexpr const char* kDataFoldersRoot = "apps";
constexpr const char* kPluginFolder = "plugin";
constexpr const char* kConfigFile = "config.xml";
constexpr const char* kSampleWidgetName = "hiQuorel";
constexpr const char* kSampleArchive = "widget/hiQuorel.zip";
constexpr int kWidgetAppSlots = 20;
// What a missing app id has always shown as inside a path.
constexpr const char* kAbsentText = "(null)";

std::string joined(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

// Creation failures are left to the file operations that later need the
// folder, which report them in their own way.
void ensureFolder(const std::string& path) {
  std::error_code ignored;
  fs::create_directories(path, ignored);
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// App ids arrive from page script and name a folder below "widgets" or a
// host's "plugin" folder; anything that could step out of that folder, or
// name the folder itself, is refused.
bool isPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string configVersion(const std::string& configPath) {
  SpecConfigParser parser;
  return parser.initwithReqData(configPath, "version", SpecConfigParser::ReqDataType::FilePath);
}

// The app id "config.xml" gives, as the record reads it; absent without one.
std::optional<std::string> configAppId(const std::string& configPath) {
  const std::optional<ConfigDict> dictionary = wgtParameters(configPath);
  if (!dictionary) {
    return std::nullopt;
  }
  return dictToWgt(*dictionary, std::nullopt)->appId;
}

// A row without a version stands for a "config.xml" without one, whose
// version reads as empty text; treating the two as different would rebuild
// the row (and for the main widget discard every row) at every start.
bool sameVersion(const std::optional<std::string>& stored, const std::string& current) {
  return stored.value_or(std::string()) == current;
}

// The entries every stored record adds to what its "config.xml" says.
void addRecordEntries(ConfigDict& dictionary, const std::optional<std::string>& platformId,
                      const std::string& widgetPath, int wgtType) {
  if (platformId) {
    dictionary["corvaneId"] = *platformId;
  }
  dictionary["widgetPath"] = widgetPath;
  dictionary["wgtType"] = wgtType;
}

WidgetSQL openRegistry(const WidgetFolders& folders) {
  WidgetSQL registry(folders,
                     WidgetSQL::Logs{
                         .engineLog = [](const std::string& line) { BUtility::writeLog(line); },
                         .debugLog = {},
                     });
  registry.Open_database(WidgetSQL::kDatabaseName);
  return registry;
}

bool storeRecord(WidgetSQL& registry, WWidget& widget, WWidgetMgr::CreateTab createTab) {
  if (!widget.corvaneId) {
    widget.corvaneId = registry.corvaneId();
  }
  // Only a row of the record's own kind is its row: a sub widget and a
  // widget of the widget-app folder may share an app id, and refreshing the
  // other's row would move it to this record's folder.
  if (widget.appId) {
    const auto rows = registry.selectWgtByAppId(*widget.appId, widget.wgtType);
    if (!rows.empty()) {
      return registry.refreshWgt(rows.front()->wId, widget);
    }
  }
  if (createTab == WWidgetMgr::CreateTab::Yes && !registry.createWgtTable()) {
    return false;
  }
  return registry.insertWgt(widget);
}

std::string mainDataFolder(const std::string& documentsFolder,
                           const std::optional<std::string>& appId) {
  return joined(joined(documentsFolder, kDataFoldersRoot), appId.value_or(kAbsentText));
}

// Where `widget` keeps its data, without creating it.
std::string dataFolderOf(const WWidget& widget, const WidgetFolders& folders) {
  if (widget.wgtType == kWgtTypeMain) {
    return mainDataFolder(folders.documentsFolder, widget.appId);
  }
  return widget.widgetPath.value_or(std::string());
}

}  // namespace

void WWidgetMgr::setEngineVersion(std::string version) {
  if (version.empty()) {
    engineVersion_.reset();
  } else {
    engineVersion_ = std::move(version);
  }
}

void WWidgetMgr::loadMainWidget() {
  initMainWidget();
  createReqFolder();
  if (BUtility::isDevMode()) {
    unZipNormal();
  } else {
    initLoginAndMoreWidget();
  }
  createTmpFolder();
}

void WWidgetMgr::initMainWidget() {
  const WidgetFolders folders = engineFolders();
  WidgetSQL registry = openRegistry(folders);
  const std::string configPath =
      joined(joined(folders.resourceFolder, kMainWidgetFolder), kConfigFile);
  const std::string version = configVersion(configPath);

  const auto rows = registry.selectWgtByType(kWgtTypeMain);
  if (!rows.empty()) {
    const WidgetPtr& stored = rows.front();
    stored->openAdStatus = 0;
    if (keepsStoredMain(*stored, configPath, version)) {
      wMainWgt_ = stored;
      return;
    }
    // A new main widget invalidates everything registered under the old one.
    registry.dropWgtTable();
  }

  // Without a "config.xml" the main widget is still the engine's widget:
  // its record is made from the defaults alone, so that the folders, the
  // registry and the pages that ask for the main widget all find one.
  ConfigDict dictionary = wgtParameters(configPath).value_or(ConfigDict::object());
  addRecordEntries(dictionary, registry.corvaneId(), kMainWidgetFolder, kWgtTypeMain);
  WidgetPtr widget = dictToWgt(dictionary, deviceIdentifier());
  if (widget->showMySpace == kShowMySpaceEntry) {
    widget->showMySpace = kShowMySpaceEntry | kShowMoreWidgetsEntry;
  }
  // The registry keeps paths relative to the bundle, which may move between
  // installations; only the record in use is anchored.
  storeRecord(registry, *widget, CreateTab::Yes);
  anchorWidgetPaths(*widget, folders.resourceFolder, folders.urlForm);
  widget->openAdStatus = 0;
  wMainWgt_ = widget;
}

void WWidgetMgr::createReqFolder() const {
  const std::string documents = BUtility::getDocumentsPath("");
  if (wMainWgt_) {
    const std::string dataFolder = curWidgetPath(*wMainWgt_);
    for (const char* name : {"video", "audio", "photo", "myspace"}) {
      ensureFolder(joined(dataFolder, name));
    }
  }
  ensureFolder(joined(documents, kSubWidgetsFolder));
}

void WWidgetMgr::unZipNormal() const {
  const std::string target =
      joined(joined(BUtility::getDocumentsPath(""), kWidgetAppFolder), kSampleWidgetName);
  if (fileExists(joined(target, kConfigFile))) {
    return;
  }
  const std::string archive = BUtility::getResPath(kSampleArchive);
  if (!fileExists(archive)) {
    return;
  }
  // Failures leave the sample missing, which the widget-app list shows.
  ZipExtractor::extract(archive, target, archiveLimits_);
}

void WWidgetMgr::initLoginAndMoreWidget() {
  const std::string documents = BUtility::getDocumentsPath("");
  const std::optional<std::string> mainAppId = wMainWgt_ ? wMainWgt_->appId : std::nullopt;
  const auto makePage = [&](const char* appId, std::string indexUrl) {
    auto page = std::make_shared<WWidget>();
    page->appId = appId;
    page->indexUrl = std::move(indexUrl);
    page->widgetPath = joined(mainDataFolder(documents, mainAppId), appId);
    page->wgtType = kWgtTypeAppCenter;
    // These two pages are the app-center server's own: its origin may use
    // their bridge, as no other widget's.
    if (!appCenterOrigin_.empty()) {
      page->accessOrigins.push_back(WidgetAccess{appCenterOrigin_, false});
    }
    wgtDict_[appId] = std::move(page);
  };
  makePage(kLoginAppId, appCenterBaseUrl_ + "/oauth2/getLoginList.do");
  makePage(kMoreAppsAppId, appCenterBaseUrl_ + "/common/appcenter.html?platFormId=0&pageindex=1");
}

void WWidgetMgr::createTmpFolder() const {
  const std::string folder = joined(BUtility::getDocumentsPath(""), kWidgetAppFolder);
  for (int slot = 1; slot <= kWidgetAppSlots; ++slot) {
    ensureFolder(joined(folder, std::to_string(slot)));
  }
}

std::string WWidgetMgr::curWidgetPath(const WWidget& widget) const {
  const std::string folder = dataFolderOf(widget, engineFolders());
  if (!folder.empty()) {
    ensureFolder(folder);
  }
  return folder;
}

WidgetPtr WWidgetMgr::wgtDataByAppId(const std::string& appId) {
  if (!isPlainFolderName(appId)) {
    return nullptr;
  }
  if (const auto cached = wgtDict_.find(appId); cached != wgtDict_.end()) {
    return cached->second;
  }
  const WidgetFolders folders = engineFolders();
  WidgetSQL registry = openRegistry(folders);
  const auto rows = registry.selectWgtByAppId(appId, kWgtTypeSub);
  const std::string relativeFolder = joined(kSubWidgetsFolder, appId);
  const std::string configPath =
      joined(joined(folders.documentsFolder, relativeFolder), kConfigFile);

  if (!rows.empty() && sameVersion(rows.front()->ver, configVersion(configPath))) {
    wgtDict_[appId] = rows.front();
    return rows.front();
  }
  if (auto dictionary = wgtParameters(configPath)) {
    addRecordEntries(*dictionary, registry.corvaneId(), relativeFolder, kWgtTypeSub);
    WidgetPtr widget = dictToWgt(*dictionary, deviceIdentifier());
    if (widget->appId != appId) {
      // The folder is installed under one app id and its "config.xml" names
      // another: storing it would rewrite that other widget's row with this
      // folder. A widget is the app id it was installed as, or nothing.
      BUtility::writeLog("widgets/" + appId + "/config.xml names the app id " +
                         widget->appId.value_or(kAbsentText) + "; the widget is not started");
      return nullptr;
    }
    storeRecord(registry, *widget, CreateTab::No);
    anchorWidgetPaths(*widget, folders.documentsFolder, folders.urlForm);
    wgtDict_[appId] = widget;
    return widget;
  }
  // Without its files the stored row is all there is; it is not kept, so
  // that a later install of the files is seen.
  return rows.empty() ? nullptr : rows.front();
}

WidgetPtr WWidgetMgr::wgtPluginDataByAppId(const std::string& appId, const WWidget& current) const {
  if (!isPlainFolderName(appId) || !current.widgetPath) {
    return nullptr;
  }
  const std::string pluginFolder = joined(*current.widgetPath, kPluginFolder);
  const std::string widgetFolder = joined(pluginFolder, appId);
  auto dictionary = wgtParameters(joined(widgetFolder, kConfigFile));
  if (!dictionary) {
    return nullptr;
  }
  addRecordEntries(*dictionary, corvaneID(), widgetFolder, kWgtTypePlugin);
  WidgetPtr widget = dictToWgt(*dictionary, deviceIdentifier());

  const WidgetFolders folders = engineFolders();
  if (folders.urlForm == LocalUrlForm::FileUrl) {
    if (widget->indexUrl && !widget->indexUrl->starts_with("http://")) {
      widget->indexUrl = "file://" + *widget->indexUrl;
    }
    if (widget->iconPath) {
      widget->iconPath = "file://" + *widget->iconPath;
    }
  }
  // Pages come from the plug-in's own folder (through indexUrl); its data
  // stays with its host.
  widget->widgetPath = dataFolderOf(current, folders);
  return widget;
}

bool WWidgetMgr::removeWgtByAppId(const std::string& appId) {
  wgtDict_.erase(appId);
  // The widgets that can be removed are the installed sub widgets; a main
  // widget or a widget-app entry that happens to use the same app id keeps
  // its row.
  WidgetSQL registry = openRegistry(engineFolders());
  if (registry.selectWgtByAppId(appId, kWgtTypeSub).empty()) {
    return false;
  }
  return registry.deleteWgtByAppId(appId, kWgtTypeSub);
}

void WWidgetMgr::loadAllWidget() const {
  const WidgetFolders folders = engineFolders();
  const std::string appFolder = joined(folders.documentsFolder, kWidgetAppFolder);
  std::error_code error;
  if (!fs::exists(appFolder, error)) {
    ensureFolder(appFolder);
    return;
  }
  if (!fs::is_directory(appFolder, error)) {
    return;
  }

  WidgetSQL registry = openRegistry(folders);
  registry.deleteWgtByType(kWgtTypeWidgetApp);
  const std::optional<std::string> platformId = registry.corvaneId();

  // Listed by name so that the index page script sees is stable between
  // calls, whatever order the file system keeps.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(appFolder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);

  std::vector<WidgetPtr> widgets;
  for (const std::string& name : names) {
    if (name.starts_with(".")) {
      continue;
    }
    auto dictionary = wgtParameters(joined(joined(appFolder, name), kConfigFile));
    if (!dictionary) {
      continue;
    }
    addRecordEntries(*dictionary, platformId, joined(kWidgetAppFolder, name), kWgtTypeWidgetApp);
    WidgetPtr widget = dictToWgt(*dictionary, deviceIdentifier());
    // These rows are listed afresh at every count and never preloaded.
    widget->preload = 0;
    widgets.push_back(std::move(widget));
  }
  registry.insertWgts(widgets);
}

int WWidgetMgr::widgetNumber() {
  loadAllWidget();
  WidgetSQL registry = openRegistry(engineFolders());
  wgtArr_ = registry.selectWgtByType(kWgtTypeWidgetApp);
  return static_cast<int>(wgtArr_.size());
}

WidgetPtr WWidgetMgr::wgtDataByID(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= wgtArr_.size()) {
    return nullptr;
  }
  return wgtArr_[static_cast<std::size_t>(index)];
}

bool WWidgetMgr::writeWgtToDB(WWidget& widget, CreateTab createTab) {
  WidgetSQL registry = openRegistry(engineFolders());
  return storeRecord(registry, widget, createTab);
}

std::optional<std::string> WWidgetMgr::corvaneID() const {
  WidgetSQL registry = openRegistry(engineFolders());
  return registry.corvaneId();
}

bool WWidgetMgr::isHaveCorvaneId() const {
  const auto platformId = corvaneID();
  return platformId && !platformId->empty();
}

}  // namespace corvane

namespace corvane {

const platform::DeviceProfile& WWidgetMgr::device() const {
  static const platform::DeviceProfile phone;
  return device_ != nullptr ? *device_ : phone;
}

std::optional<std::string> WWidgetMgr::deviceIdentifier() const {
  if (device().deviceIdentifier.empty()) {
    return std::nullopt;
  }
  return device().deviceIdentifier;
}

WidgetFolders WWidgetMgr::engineFolders() const {
  return WidgetFolders::fromEngine(device());
}

}  // namespace corvane

namespace corvane {

bool WWidgetMgr::configDiffersFrom(const WWidget& stored, const std::string& configPath) const {
  const std::optional<ConfigDict> dictionary = wgtParameters(configPath);
  if (!dictionary) {
    return false;
  }
  const WidgetFolders folders = engineFolders();
  ConfigDict entries = *dictionary;
  addRecordEntries(entries, stored.corvaneId, kMainWidgetFolder, kWgtTypeMain);
  WidgetPtr fresh = dictToWgt(entries, deviceIdentifier());
  anchorWidgetPaths(*fresh, folders.resourceFolder, folders.urlForm);
  // What "config.xml" says; the rest of a record is the engine's own.
  return fresh->appId != stored.appId || fresh->widgetName != stored.widgetName ||
         fresh->indexUrl != stored.indexUrl || fresh->iconPath != stored.iconPath ||
         fresh->obfuscation != stored.obfuscation || fresh->orientation != stored.orientation ||
         fresh->updateUrl != stored.updateUrl || fresh->logServerIp != stored.logServerIp ||
         fresh->description != stored.description || fresh->author != stored.author ||
         fresh->email != stored.email || fresh->license != stored.license ||
         fresh->preload != stored.preload;
}

bool WWidgetMgr::keepsStoredMain(const WWidget& stored, const std::string& configPath,
                                 const std::string& version) const {
  // The app id is the widget's identity: a folder with another one holds
  // another widget, whatever its version says, and never an edit of the
  // stored record.
  const std::optional<std::string> appId = configAppId(configPath);
  if (appId != stored.appId) {
    noticeToAuthor("the main widget is now " + appId.value_or(kAbsentText) + ", no longer " +
                   stored.appId.value_or(kAbsentText) +
                   ": its record is made anew and the records kept for the other one are dropped");
    return false;
  }
  if (!sameVersion(stored.ver, version)) {
    return false;
  }
  if (!configDiffersFrom(stored, configPath)) {
    return true;
  }
  if (!BUtility::isDevMode()) {
    // The registry keeps the record of a version; an author who edits
    // "config.xml" without raising the version must hear why the edit
    // does not show.
    noticeToAuthor("config.xml of the main widget changed but its version (" + version +
                   ") did not: the stored record is used; raise the version to apply the "
                   "change");
    return true;
  }
  noticeToAuthor(
      "config.xml of the main widget changed: the stored record is made anew "
      "(development mode)");
  return false;
}

void WWidgetMgr::noticeToAuthor(const std::string& text) const {
  BUtility::writeLog(text);
  std::cerr << "corvane: " << text << std::endl;
}

}  // namespace corvane
