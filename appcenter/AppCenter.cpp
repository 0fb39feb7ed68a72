/*
 * Runs the app center screen: fetches the recommended and the user's own app lists, logs the user
 * in, downloads, unpacks, starts and removes widgets. A tap leads through the login check to
 * either startInstalled or download; a finished download passes through downloadEnded and install
 * and ends in startInstalled. A login in between is bridged by activeAppId_ and needDownload_,
 * which userLoginSuccess reads to go on with the tap. initForDisplay has to run before the store
 * and reports exist, so open and moreAppDownload call it when needed. Lists are held in memory,
 * drawn at once and drawn again as replies and icons arrive.
 */
#include "appcenter/AppCenter.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <system_error>

#include "appcenter/SpaceTiles.h"
#include "appcenter/WidgetInstall.h"
#include "base/BUtility.h"
#include "platform/Platform.h"
#include "platform/PullRefreshHeader.h"
#include "widget/PlatformRequests.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Keys in the platform settings. A stored spuid counts as a login only together with the key file,
// see open and appItemClick.
constexpr const char* kSpuid = "spuid";
constexpr const char* kFromDomain = "fromDomain";
constexpr const char* kPopAppLoadDate = "popAppLoadDate";
constexpr const char* kLastRefresh = "refreshView_LastRefresh";

constexpr const char* kInfoFailed = "获取信息失败";
constexpr const char* kAlreadyInstalled = "该应用已经安装";
constexpr const char* kDownloadFailed = "下载失败";
constexpr const char* kCheckNetwork = "请检查网络连接";
constexpr const char* kInstallFailed = "安装失败";
constexpr const char* kNoApps = "暂无应用";

// Also the timeout of icon requests, which are built by textRequest too.
constexpr std::chrono::seconds kListTimeout{30};
// A download may take long; it only fails when nothing moves for this long.
constexpr std::chrono::seconds kStallTimeout{60};

// The comparison is case-sensitive, and an empty address is not remote. Icons that are not remote
// are not fetched, and download refuses such addresses.
bool isRemote(const std::string& url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

// Whole calendar days between two instants, in local time.
long calendarDaysBetween(std::int64_t earlierMs, std::int64_t laterMs) {
  // Turns an instant into a count of local dates since the epoch, so the time of day drops out:
  // 23:59 on the 1st and 00:01 on the 2nd are one day apart, 00:01 and 23:59 of the same date are
  // zero. tm_year counts from 1900 and tm_mon from 0, hence the additions.
  auto day = [](std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const std::chrono::year_month_day date{std::chrono::year(parts.tm_year + 1900),
                                           std::chrono::month(parts.tm_mon + 1),
                                           std::chrono::day(parts.tm_mday)};
    return std::chrono::sys_days(date).time_since_epoch().count();
  };
  return static_cast<long>(day(laterMs) - day(earlierMs));
}

net::HttpRequest textRequest(std::string url) {
  net::HttpRequest request;
  request.url = std::move(url);
  request.timeout = kListTimeout;
  return request;
}

}  // namespace

// keyFile_ reads setup_.privateDir, so setup_ must be initialised first. Members are initialised
// in the order of their declaration, not of this list.
AppCenter::AppCenter(platform::Platform& platform, net::HttpClient& http, AppCenterSetup setup,
                     AppCenterHooks hooks)
    : platform_(platform),
      setup_(std::move(setup)),
      hooks_(std::move(hooks)),
      keyFile_(setup_.privateDir / "AppCenter" / "session-key"),
      flights_(http),
      http_(http) {
  // The screen is looked up at the moment of the change, since there may be none.
  flights_.onBusyChange = [this](bool busy) {
    if (platform::AppCenterUi* ui = screen())
      ui->setNetworkActivity(busy);
  };
  // A clock passed in by the caller stays in use; otherwise the system clock supplies milliseconds
  // since the epoch, the unit calendarDaysBetween expects.
  if (!hooks_.nowMs) {
    hooks_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

AppCenter::~AppCenter() = default;

// May be null, so callers test the result before use.
platform::AppCenterUi* AppCenter::screen() const {
  return platform_.appCenterUi();
}

bool AppCenter::isConnected() const {
  return platform_.reachability().isConnected();
}

void AppCenter::log(const std::string& line) const {
  if (hooks_.log)
    hooks_.log("app center: " + line);
}

// Milliseconds in decimal digits; loadRecommended parses this text back with strtoll.
std::string AppCenter::nowText() const {
  return std::to_string(hooks_.nowMs());
}

void AppCenter::alert(const std::string& title, const std::string& message) {
  if (platform::AlertUi* alerts = platform_.alerts())
    alerts->show(title, message, {"确定"}, [](size_t) {});
}

// A key that is absent and one that holds an empty text look the same to callers.
std::string AppCenter::setting(const char* key) const {
  return platform_.settings().get(key).value_or(std::string());
}

// Built afresh for each report, so that it carries the key and user in force at that moment.
ReportSender AppCenter::sender() const {
  return ReportSender{setup_.baseUrl, availableSessionKey_, portalID_, userID_};
}

// Asking for the text also records it: the present time is formatted, stored as the last refresh
// and returned. The stored value is not read here.
std::string AppCenter::lastRefreshText() {
  const std::time_t seconds = static_cast<std::time_t>(hooks_.nowMs() / 1000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  const std::string text = platform::lastUpdatedText(parts);
  platform_.settings().set(kLastRefresh, text);
  return text;
}

void AppCenter::takeUserFromSettings() {
  userID_ = setting(kSpuid);
}

// --- Opening and closing ----------------------------------------------------------------

void AppCenter::initForDisplay() {
  // With no main widget, or one without an id, portalID_ stays empty and the requests go out with
  // an empty portal id.
  const WidgetPtr main = hooks_.mainWidget ? hooks_.mainWidget() : nullptr;
  portalID_ = main && main->appId ? *main->appId : std::string();
  mainWgtPath_ = setup_.documents / "apps" / portalID_;
  std::error_code ec;
  // The folder must exist before the store opens its database in it.
  fs::create_directories(dataDir(), ec);
  store_ = std::make_unique<AppCenterStore>(dataDir() / "AC_DataBase");
  if (!store_->isOpen())
    log("the database could not be opened");
  // reports_ works on *store_, so the store has to be created first.
  reports_ = std::make_unique<AppCenterReports>(
      http_, *store_,
      AppCenterReports::Hooks{.now = [this] { return nowText(); }, .log = hooks_.log});
  prepared_ = true;
}

// Restores the login from disk before anything is drawn. A key file alone is not enough: without a
// stored spuid the user counts as logged out. Without a key file the key in memory is dropped as
// well.
void AppCenter::open() {
  if (!prepared_)
    initForDisplay();
  if (const auto key = keyFile_.read()) {
    availableSessionKey_ = *key;
    takeUserFromSettings();
    userHasLogin_ = !userID_.empty();
    // Reports kept from earlier are sent again only with a user to send them for and a connection
    // to send them over.
    if (userHasLogin_ && isConnected())
      reports_->resendKept(sender());
  } else {
    availableSessionKey_.clear();
    userHasLogin_ = false;
  }
  if (platform::AppCenterUi* ui = screen()) {
    ui->show(screenEvents());
    ui->setNotice("");
    ui->setNetworkActivity(flights_.busy());
  }
  // Stays true while a started widget covers the screen; appCenterCloseBtnClick clears it. install
  // reads it to decide whether to start the widget.
  showTag_ = true;
  if (hooks_.shown)
    hooks_.shown();
  loadRecommended(false);
  if (userHasLogin_)
    loadMine();
  else
    drawMine();
}

// Wraps the handlers so that they do nothing once this object is gone: the weak pointer expires
// with alive_, and it is tested before `this` is touched.
platform::AppCenterUi::Events AppCenter::screenEvents() {
  std::weak_ptr<int> alive = alive_;
  auto guarded = [alive](auto action) {
    return [alive, action](auto&&... args) {
      if (!alive.expired())
        action(args...);
    };
  };
  platform::AppCenterUi::Events events;
  events.back = guarded([this] { appCenterCloseBtnClick(); });
  events.settings = guarded([this] { appCenterSetting(); });
  events.refresh = guarded([this] { notifyAppCenterReloadData(); });
  events.tap = guarded([this](const std::string& appId) { appItemClick(appId); });
  events.longPress = guarded([this](const std::string& appId) { askToRemove(appId); });
  // Written out by hand because guarded returns nothing, while this event must return a text even
  // when the object is gone.
  events.lastUpdated = [this, alive]() -> std::string {
    return alive.expired() ? std::string() : lastRefreshText();
  };
  return events;
}

// Brings the screen back after hideLoading hid it for a started widget. It does nothing if the
// user closed the app center or no widget was started. The lists are redrawn from memory, without
// a new request.
void AppCenter::mainWidgetInFront() {
  if (!showTag_ || !widgetInFront_)
    return;
  widgetInFront_ = false;
  if (platform::AppCenterUi* ui = screen()) {
    ui->show(screenEvents());
    ui->setNetworkActivity(flights_.busy());
  }
  if (hooks_.shown)
    hooks_.shown();
  drawRecommended();
  drawMine();
}

// Clearing both flags keeps mainWidgetInFront from showing the screen again, and keeps a download
// that ends later from starting its widget.
void AppCenter::appCenterCloseBtnClick() {
  if (!prepared_)
    return;
  if (platform::AppCenterUi* ui = screen())
    ui->hide();
  showTag_ = false;
  widgetInFront_ = false;
  if (hooks_.closed)
    hooks_.closed();
}

// --- Lists ----------------------------------------------------------------------------

fs::path AppCenter::iconFile(const std::string& appId) const {
  // The name ends in .png whatever the icon address ends in; the lookups when drawing and removing
  // rely on this one name.
  return dataDir() / "iconCache" / (appId + ".png");
}

// Calls `stored` with the path of the icon file. That happens before returning if the file is
// cached, or later when the download ends. An address that is not remote gives an empty path at
// once; a failed download gives no call at all.
void AppCenter::withIcon(const AppItem& item, std::function<void(const std::string&)> stored) {
  const fs::path file = iconFile(item.appId);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (fs::exists(file, ec)) {
    stored(file.string());
    return;
  }
  if (!isRemote(item.appIconUrl)) {
    stored(std::string());
    return;
  }
  // The picture is loaded under another name and renamed when complete. Otherwise a broken-off
  // download would pass the exists test above and be taken for the cached icon.
  const fs::path part = file.string() + ".part";
  net::HttpRequest request = textRequest(item.appIconUrl);
  request.file = net::FileTarget{part.string(), net::ResumeMode::StartOver};
  net::HttpEvents events;
  std::weak_ptr<int> alive = alive_;
  events.onDone = [this, alive, file, part,
                   stored = std::move(stored)](const net::HttpOutcome& outcome) {
    if (alive.expired())
      return;
    std::error_code failed;
    if (!outcome.succeeded || outcome.status != 200) {
      fs::remove(part, failed);
      return;
    }
    fs::rename(part, file, failed);
    if (!failed)
      stored(file.string());
  };
  flights_.start(std::move(request), std::move(events));
}

// Shows what is known first, then asks the server if the list is old enough. A refresh skips both
// the stored list and the age test.
void AppCenter::loadRecommended(bool refresh) {
  if (!refresh && store_) {
    std::vector<AppItem> stored = store_->recommendedApps();
    if (!stored.empty()) {
      recmdApps_ = std::move(stored);
    }
  }
  drawRecommended();
  if (!refresh) {
    const std::string last = setting(kPopAppLoadDate);
    if (!last.empty()) {
      // The stored date counts only if the whole text is a number: for "12x" `end` stops at the x,
      // and the list is fetched as if no date were stored.
      char* end = nullptr;
      // The list is fetched at most every second calendar day. Loaded on Monday at 23:00, it is
      // kept all Tuesday (1 day) and fetched again from Wednesday 00:00 on (2 days), though only
      // 25 hours have passed.
      const long long lastMs = std::strtoll(last.c_str(), &end, 10);
      if (end != last.c_str() && *end == '\0' && calendarDaysBetween(lastMs, hooks_.nowMs()) < 2)
        return;
    }
  }
  const std::string url = registrationAddress(setup_.baseUrl, "/myspace/getAppList.action",
                                              {{"portalAppId", portalID_}, {"platFormId", "0"}});
  flights_.getText(textRequest(url), [this, refresh](long status, const std::string& body) {
    recommendedArrived(status, body, refresh);
  });
  // Marks the sending of the request, not its success; recommendedArrived removes the date again
  // when the reply fails or is unusable. A refresh does not move the date.
  if (!refresh)
    platform_.settings().set(kPopAppLoadDate, nowText());
}

void AppCenter::recommendedArrived(long status, const std::string& body, bool refresh) {
  // Done before the reply is looked at, so that the early returns below cannot leave refreshing_
  // set and block later refreshes.
  if (refresh) {
    refreshing_ = false;
    if (platform::AppCenterUi* ui = screen())
      ui->refreshDone();
  }
  platform::AppCenterUi* ui = screen();
  if (status != 200) {
    log("the recommended list could not be fetched (" + std::to_string(status) + ")");
    // The next opening asks again.
    platform_.settings().remove(kPopAppLoadDate);
    if (ui)
      ui->setNotice(kInfoFailed);
    return;
  }
  AppListReply reply = readAppList(body, "recommendAppList");
  // An empty reply does not wipe the list: the stored apps are shown, and the notice appears only
  // if there are none of those either.
  if (reply.kind == AppListReply::Kind::Empty) {
    if (store_)
      recmdApps_ = store_->recommendedApps();
    drawRecommended();
    if (ui)
      ui->setNotice(recmdApps_.empty() ? kNoApps : "");
    return;
  }
  if (reply.kind == AppListReply::Kind::Unusable) {
    log("the recommended list reply is not usable");
    platform_.settings().remove(kPopAppLoadDate);
    if (ui)
      ui->setNotice(kInfoFailed);
    return;
  }
  if (ui)
    ui->setNotice(reply.apps.empty() ? kNoApps : "");
  recmdApps_ = reply.apps;
  for (const AppItem& item : reply.apps) {
    // The item is captured by value because `reply` is gone by the time a downloaded icon arrives.
    // The app goes into the store together with its icon path.
    withIcon(item, [this, item](const std::string& icon) {
      if (store_)
        store_->storeRecommended(item, icon);
      drawRecommended();
    });
  }
  // Draws the list without waiting for icons; those still being fetched cause another drawing when
  // they arrive.
  drawRecommended();
}

// Sends availableSessionKey_, which must be set before the call; open and userLoginSuccess both do
// so.
void AppCenter::loadMine() {
  const std::string url = registrationAddress(
      setup_.baseUrl, "/myspace/getMyAppList.action",
      {{"portalAppId", portalID_}, {"platFormId", "0"}, {"txSessionKey", availableSessionKey_}});
  flights_.getText(textRequest(url),
                   [this](long status, const std::string& body) { mineArrived(status, body); });
}

void AppCenter::mineArrived(long status, const std::string& body) {
  // loginOut clears userID_, so a reply that arrives after it does not fill the list again.
  if (userID_.empty())
    return;
  const AppListReply reply = status == 200 ? readAppList(body, "myAppList") : AppListReply{};
  // Apps being downloaded stay in the list whatever the server says.
  std::vector<AppItem> running;
  for (const AppItem& item : myApps_) {
    if (item.downloadTag == DownloadTag::Downloading)
      running.push_back(item);
  }
  // Without a usable list the apps recorded in the store are shown. With one, the two are merged
  // by id: a server list of 11 and 12 and a store with 12 and 13 give 11, 12, 13, where 12 is the
  // server's entry.
  std::vector<AppItem> apps;
  if (reply.kind != AppListReply::Kind::List) {
    apps = store_ ? store_->installedApps(userID_) : std::vector<AppItem>{};
  } else {
    apps = reply.apps;
    // Installed here but not (yet) known to the server's list.
    if (store_) {
      for (AppItem& installed : store_->installedApps(userID_)) {
        if (!findIn(apps, installed.appId))
          apps.push_back(std::move(installed));
      }
    }
  }
  myApps_.clear();
  for (AppItem& item : apps) {
    // The tag comes from the store for this user, not from the reply.
    item.downloadTag = isInstalled(item.appId) ? DownloadTag::Installed : DownloadTag::NotInstalled;
    if (reply.kind == AppListReply::Kind::List) {
      withIcon(item, [this, item](const std::string& icon) {
        if (store_)
          store_->storeUserApp(userID_, item, icon);
        drawMine();
      });
    }
    // The callback above took its copy before this move, so the two steps must keep their order.
    // An app that is being downloaded is left out here and added below from `running`, which holds
    // its current tag and progress.
    if (!findIn(running, item.appId))
      myApps_.push_back(std::move(item));
  }
  for (AppItem& item : running)
    myApps_.push_back(std::move(item));
  drawMine();
}

void AppCenter::drawRecommended() {
  platform::AppCenterUi* ui = screen();
  if (!ui)
    return;
  const WidgetPtr main = hooks_.mainWidget ? hooks_.mainWidget() : nullptr;
  const bool moreDisplay = main && main->getMoreWgtsStatus();
  ui->drawRecommended(recommendedTiles(recmdApps_, moreDisplay, [this](const AppItem& item) {
    std::error_code ec;
    // An icon address may itself be the path of a local file, which is then preferred to the
    // cache. An empty result means there is no picture yet.
    if (!item.appIconUrl.empty() && !isRemote(item.appIconUrl) && fs::exists(item.appIconUrl, ec))
      return item.appIconUrl;
    const fs::path cached = iconFile(item.appId);
    return fs::exists(cached, ec) ? cached.string() : std::string();
  }));
}

void AppCenter::drawMine() {
  platform::AppCenterUi* ui = screen();
  if (!ui)
    return;
  ui->drawMine(myTiles(myApps_, [this](const AppItem& item) {
    std::error_code ec;
    const fs::path cached = iconFile(item.appId);
    return fs::exists(cached, ec) ? cached.string() : std::string();
  }));
}

// One refresh at a time: refreshing_ stays set until recommendedArrived has the reply, good or
// bad.
void AppCenter::notifyAppCenterReloadData() {
  if (refreshing_)
    return;
  refreshing_ = true;
  loadRecommended(true);
}

// --- Tapping, starting and logging in ----------------------------------------------------

AppItem* AppCenter::findIn(std::vector<AppItem>& items, const std::string& appId) {
  for (AppItem& item : items) {
    if (item.appId == appId)
      return &item;
  }
  return nullptr;
}

// The recommended entry wins unless it has no download address; then the user's own list decides,
// even if the app is missing there. Returns a copy, so later changes to the lists do not matter to
// the caller.
std::optional<AppItem> AppCenter::itemFor(const std::string& appId) {
  const AppItem* item = findIn(recmdApps_, appId);
  if (item == nullptr || item->downloadUrl.empty())
    item = findIn(myApps_, appId);
  if (item == nullptr)
    return std::nullopt;
  return *item;
}

// Installation is recorded per user: without a user or a store the answer is false, even if the
// widget's files are there.
bool AppCenter::isInstalled(const std::string& appId) {
  return store_ && !userID_.empty() && store_->isInstalled(userID_, appId);
}

// Decides between starting, downloading and logging in first. Ids refused by isDecimalAppId and
// ids of value zero, such as "000", are ignored.
void AppCenter::appItemClick(const std::string& appId) {
  if (!isDecimalAppId(appId) || std::strtoll(appId.c_str(), nullptr, 10) == 0)
    return;
  // A second tap during the download has no effect.
  if (const AppItem* mine = findIn(myApps_, appId);
      mine && mine->downloadTag == DownloadTag::Downloading) {
    return;
  }
  activeAppId_ = appId;
  // This id needs a connection but neither a login nor an entry in the store.
  if (appId == kMoreAppsAppId) {
    if (!isConnected()) {
      alert("", kInfoFailed);
      return;
    }
    startInstalled(appId);
    return;
  }
  const std::string spuid = setting(kSpuid);
  // Settings and key file are read again rather than trusting userHasLogin_, and both must be
  // present.
  if (spuid.empty() || !keyFile_.read()) {
    userHasLogin_ = false;
    userLoginStart();
    // Together with activeAppId_ this lets userLoginSuccess take up the tap again.
    needDownload_ = true;
    return;
  }
  userHasLogin_ = true;
  userID_ = spuid;
  if (!isInstalled(appId)) {
    needDownload_ = true;
    if (auto item = itemFor(appId))
      download(*item);
    return;
  }
  startInstalled(appId);
}

// Only asks the root view to start the widget. The wait text and startWgtShowLoading_ stay until
// hideLoading is called with the result.
void AppCenter::startInstalled(const std::string& appId) {
  if (platform::AppCenterUi* ui = screen())
    ui->setWait("请稍候...");
  startWgtShowLoading_ = true;
  if (hooks_.evaluateInRootView)
    hooks_.evaluateInRootView("zodWidget.startWidget(\"" + appId + "\",\"0\",\"\",\"\");");
}

// Ends the wait begun by startInstalled or userLoginStart; without such a wait the call is
// ignored. Type 0 means the widget started, 1 that it is not installed; other values just take the
// wait text away.
void AppCenter::hideLoading(int type, const std::string& appId) {
  if (!startWgtShowLoading_)
    return;
  startWgtShowLoading_ = false;
  if (platform::AppCenterUi* ui = screen())
    ui->setWait("");
  if (type == 0) {
    // The started widget is in front now; the screen comes back with the
    // main widget.
    widgetInFront_ = true;
    if (platform::AppCenterUi* ui = screen())
      ui->hide();
    // The login widget and the entry for more apps are not reported as started.
    if (appId != kMoreAppsAppId && appId != kLoginAppId && reports_)
      reports_->reportStart(sender(), appId);
  } else if (type == 1) {
    alert("提示", "该程序还没有安装");
  }
}

// First step of the login: fetch a session key. sessionKeyArrived then starts the login widget
// with it, and userLoginSuccess keeps the key. The wait text stays up across the first two steps.
void AppCenter::userLoginStart() {
  if (!isConnected()) {
    alert("", kInfoFailed);
    return;
  }
  if (platform::AppCenterUi* ui = screen())
    ui->setWait("请稍候");
  startWgtShowLoading_ = true;
  const std::string url =
      registrationAddress(setup_.baseUrl, "/oauth2/getTxSessionKey.do", {{"appId", portalID_}});
  flights_.getText(textRequest(url), [this](long status, const std::string& body) {
    sessionKeyArrived(status, body);
  });
}

void AppCenter::sessionKeyArrived(long status, const std::string& body) {
  std::string key;
  if (status == 200) {
    // With exceptions off, a body that is not JSON yields a discarded value; is_object is then
    // false and the key stays empty, the same as a failed request.
    const auto reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (reply.is_object() && reply.contains("txSessionKey") && reply["txSessionKey"].is_string())
      key = reply["txSessionKey"].get<std::string>();
  }
  if (key.empty()) {
    startWgtShowLoading_ = false;
    if (platform::AppCenterUi* ui = screen())
      ui->setWait("");
    alert("", kInfoFailed);
    return;
  }
  // Only a candidate until the login succeeds; requests go on using availableSessionKey_.
  currentSessionKey_ = key;
  const std::string fromDomain = setting(kFromDomain);
  // For key k1, portal 9 and domain d the text is txSessionKey=k1&appId=9&fromDomain=d. The last
  // part is left out if no domain is stored.
  std::string info = "txSessionKey=" + key + "&appId=" + portalID_;
  if (!fromDomain.empty())
    info += "&fromDomain=" + fromDomain;
  const std::string quoted = BUtility::getTransferredString(info).value_or(std::string());
  if (hooks_.evaluateInRootView)
    hooks_.evaluateInRootView(std::string("zodWidget.startWidget(\"") + kLoginAppId +
                              "\",\"0\",\"\",'" + quoted + "');");
}

// Takes the login widget's result, makes the candidate key the valid one and finishes the tap that
// led to the login.
void AppCenter::userLoginSuccess(const std::string& json) {
  const auto result = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  // Accepts a string or an integer, so "42" and 42 both give 42. A missing field or another type
  // gives an empty text.
  auto text = [&](const char* name) -> std::string {
    if (!result.is_object() || !result.contains(name))
      return {};
    const auto& value = result[name];
    if (value.is_string())
      return value.get<std::string>();
    if (value.is_number_integer())
      return std::to_string(value.get<long long>());
    return {};
  };
  const std::string uid = text("uid");
  // Without currentSessionKey_ no key was fetched for this login, so there is nothing to keep.
  if (uid.empty() || currentSessionKey_.empty()) {
    userLoginFail();
    return;
  }
  platform_.settings().set(kSpuid, uid);
  userID_ = uid;
  if (!keyFile_.store(currentSessionKey_)) {
    log("the session key could not be kept");
    userLoginFail();
    return;
  }
  if (const std::string domain = text("fromDomain"); !domain.empty())
    platform_.settings().set(kFromDomain, domain);
  userHasLogin_ = true;
  // Has to come before loadMine, which sends this key.
  availableSessionKey_ = currentSessionKey_;
  loadMine();
  // needDownload_ tells a login caused by a tap or a download request from one without an app
  // waiting.
  if (!activeAppId_.empty() && needDownload_) {
    if (isInstalled(activeAppId_)) {
      alert("", kAlreadyInstalled);
    } else if (auto item = itemFor(activeAppId_)) {
      download(*item);
    }
  }
}

// Dropping needDownload_ keeps a later login from starting the download that belonged to this one.
void AppCenter::userLoginFail() {
  userHasLogin_ = false;
  needDownload_ = false;
}

// Forgets the user and the key on disk and in memory. Installed widgets and their records in the
// store are left alone.
void AppCenter::loginOut() {
  platform_.settings().remove("sessionKey");
  platform_.settings().remove(kFromDomain);
  platform_.settings().remove(kSpuid);
  keyFile_.remove();
  // cleanUserInfo
  userID_.clear();
  availableSessionKey_.clear();
  userHasLogin_ = false;
  myApps_.clear();
  if (platform::AppCenterUi* ui = screen())
    ui->drawMine({});
}

// Downloads an app described by JSON rather than picked from a list. It can be called before the
// screen was ever opened, hence the preparation.
void AppCenter::moreAppDownload(const std::string& json) {
  if (!prepared_)
    initForDisplay();
  if (!keyFile_.read())
    userHasLogin_ = false;
  std::optional<AppItem> item = appFromJson(json);
  if (!item) {
    log("downloadApp: not an app");
    return;
  }
  activeAppId_ = item->appId;
  if (userHasLogin_) {
    if (isInstalled(item->appId)) {
      alert("", kAlreadyInstalled);
      return;
    }
    needDownload_ = true;
    download(*item);
    return;
  }
  // The app may be in neither list. Adding it here lets itemFor find it by activeAppId_ after the
  // login.
  if (!findIn(myApps_, item->appId))
    myApps_.push_back(*item);
  userLoginStart();
  needDownload_ = true;
}

// --- Download, install and removal -------------------------------------------------------

void AppCenter::download(const AppItem& requested) {
  // One download per app: the entry in downloads_ lasts until downloadEnded, and a second one
  // would write to the same file.
  if (downloads_.contains(requested.appId) || !isDecimalAppId(requested.appId))
    return;
  if (!isRemote(requested.downloadUrl)) {
    alert(kDownloadFailed, kCheckNetwork);
    return;
  }
  std::error_code ec;
  fs::create_directories(dataDir() / "temp", ec);
  const std::string appId = requested.appId;
  net::HttpRequest request;
  request.url = requested.downloadUrl;
  request.timeout = kStallTimeout;
  // The fixed name and Continue belong together: a failed download leaves its part here, and the
  // next try goes on from it.
  request.file = net::FileTarget{(dataDir() / "temp" / ("widget_" + appId + ".zip")).string(),
                                 net::ResumeMode::Continue};
  if (userID_.empty())
    takeUserFromSettings();
  // The tag makes appItemClick ignore taps and mineArrived keep the entry while the transfer runs.
  AppItem item = requested;
  item.downloadTag = DownloadTag::Downloading;
  item.progress = 0.0;
  if (AppItem* mine = findIn(myApps_, appId)) {
    *mine = item;
  } else {
    myApps_.push_back(item);
  }
  if (platform::AppCenterUi* ui = screen())
    ui->setNotice("");
  drawMine();

  struct Progress {
    std::int64_t total = 0;
    std::int64_t have = 0;
  };
  // Shared because two callbacks use the counts after this method has returned.
  auto progress = std::make_shared<Progress>();
  std::weak_ptr<int> alive = alive_;
  net::HttpEvents events;
  // On a resumed transfer the length covers only the rest: with 300 bytes kept and 700 announced
  // the total is 1000, so the next 100 bytes give 0.4. Without a length the total is 0 and no
  // progress is shown.
  events.onResponse = [progress](const net::ResponseHead& head) {
    progress->have = head.resumedFrom;
    progress->total = head.contentLength ? head.resumedFrom + *head.contentLength : 0;
  };
  events.onReceived = [this, alive, progress, appId](std::int64_t bytes) {
    if (alive.expired())
      return;
    progress->have += bytes;
    if (progress->total <= 0)
      return;
    const double value =
        std::min(1.0, static_cast<double>(progress->have) / static_cast<double>(progress->total));
    if (AppItem* mine = findIn(myApps_, appId))
      mine->progress = value;
    if (platform::AppCenterUi* ui = screen())
      ui->setProgress(appId, value);
  };
  events.onDone = [this, alive, appId](const net::HttpOutcome& outcome) {
    if (alive.expired())
      return;
    downloadEnded(appId, outcome.succeeded, outcome.status);
  };
  downloads_[appId] = flights_.start(std::move(request), std::move(events));
}

void AppCenter::downloadEnded(const std::string& appId, bool succeeded, long status) {
  // Removed first, so that the app can be downloaded again whichever way this ends.
  downloads_.erase(appId);
  needDownload_ = false;
  const fs::path partial = dataDir() / "temp" / ("widget_" + appId + ".zip");
  std::error_code ec;
  // A partial file is normally kept for the next try, but the entry leaves the list.
  if (!succeeded || status >= 300) {
    log("download of " + appId + " failed (" + std::to_string(status) + ")");
    // A range past the end: what was kept cannot be continued.
    if (status == 416)
      fs::remove(partial, ec);
    alert(kDownloadFailed, kCheckNetwork);
    removeFromMine(appId);
    return;
  }
  // Moving the finished file out of temp keeps a later download from trying to continue it.
  const fs::path archive = dataDir() / (appId + ".zip");
  fs::rename(partial, archive, ec);
  takeUserFromSettings();
  AppItem* mine = findIn(myApps_, appId);
  // The entry can be gone by now, for example because loginOut emptied the list during the
  // download.
  if (ec || mine == nullptr) {
    fs::remove(partial, ec);
    removeFromMine(appId);
    return;
  }
  // Set ahead of the unpacking; if install fails, it takes the entry out of the list again.
  mine->downloadTag = DownloadTag::Installed;
  mine->progress = 1.0;
  install(*mine);
}

// Takes the item by value, because removeFromMine changes the list it came from.
void AppCenter::install(AppItem item) {
  const fs::path archive = dataDir() / (item.appId + ".zip");
  const InstallOutcome outcome =
      installWidgetArchive(archive, widgetsDir(), item.appId, setup_.limits);
  std::error_code ec;
  // A refused archive is not kept either: the next try downloads anew.
  fs::remove(archive, ec);
  if (outcome != InstallOutcome::Installed) {
    log("the archive of " + item.appId + " was not installed (" +
        std::to_string(static_cast<int>(outcome)) + ")");
    if (platform::AppCenterUi* ui = screen())
      ui->setNotice(kInstallFailed);
    alert(kInstallFailed, "");
    removeFromMine(item.appId);
    return;
  }
  // An app without a software id, or without a user, is unpacked and started but not recorded. The
  // report goes out only if the store accepted the record.
  if (!item.softwareId.empty() && store_ && !userID_.empty()) {
    if (platform::AppCenterUi* ui = screen())
      ui->setWait("正在安装");
    if (store_->recordInstall(userID_, item))
      reports_->reportInstall(sender(), item);
    if (platform::AppCenterUi* ui = screen())
      ui->setWait("");
  }
  drawMine();
  // The tap asked for the widget, not only its files: it starts once it is
  // in place, unless the user has left the app center meanwhile.
  if (showTag_)
    startInstalled(item.appId);
}

// Erasing moves the remaining entries, so pointers from findIn must not be used after this call.
void AppCenter::removeFromMine(const std::string& appId) {
  std::erase_if(myApps_, [&](const AppItem& item) { return item.appId == appId; });
  drawMine();
}

// actionShowed_ allows one question at a time and is cleared by either answer. Index 0 is the
// confirming button; other answers leave the app in place.
void AppCenter::askToRemove(const std::string& appId) {
  if (actionShowed_ || !isDecimalAppId(appId))
    return;
  platform::AlertUi* alerts = platform_.alerts();
  if (alerts == nullptr)
    return;
  actionShowed_ = true;
  std::weak_ptr<int> alive = alive_;
  alerts->actionSheet("删除该应用", "取消", {"确定"}, [this, alive, appId](size_t index) {
    if (alive.expired())
      return;
    actionShowed_ = false;
    if (index == 0)
      appPressLongForDelete(appId);
  });
}

void AppCenter::appPressLongForDelete(const std::string& appId) {
  // The id becomes the name of a folder that is deleted with all its contents, so it is checked
  // before anything is touched.
  if (!isDecimalAppId(appId))
    return;
  std::error_code ec;
  fs::remove_all(widgetsDir() / appId, ec);
  fs::remove(iconFile(appId), ec);
  // Copied out because the report needs the app's data, while removeFromMine below drops the
  // entry.
  AppItem item;
  if (const AppItem* mine = findIn(myApps_, appId)) {
    item = *mine;
  } else {
    item.appId = appId;
  }
  // The list entry may lack the software id; the store's record for this user then supplies it.
  if (item.softwareId.empty() && store_ && !userID_.empty())
    item.softwareId = store_->softwareId(userID_, appId).value_or(std::string());
  if (reports_ && !userID_.empty()) {
    std::weak_ptr<int> alive = alive_;
    // The widget is forgotten from the report's callback, not directly, so without a user neither
    // happens.
    reports_->reportRemoval(sender(), item, [this, alive, appId] {
      if (!alive.expired() && hooks_.forgetWidget)
        hooks_.forgetWidget(appId);
    });
  }
  removeFromMine(appId);
}

}  // namespace corvane
