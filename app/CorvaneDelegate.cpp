/*
 * Creates the engine's main parts for one home and one bundle, joins them with callbacks and
 * passes the platform's lifecycle events on to them. The constructor fills the services_ table
 * that the browser controller is later built with; didFinishLaunching() reads the bundle's
 * settings, creates the controller and the widget manager, adds registration and the app center
 * when their servers are set, and then loads the first page. Many callbacks capture this object
 * and look the parts up when called, so the order of creation and of teardown matters. Most later
 * events reach the widget as scripts evaluated in the front page.
 */
#include "app/CorvaneDelegate.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "app/PaymentUrlHandler.h"
#include "app/PlatformRegistration.h"
#include "appcenter/AppCenter.h"
#include "base/BUtility.h"
#include "base/DebugLog.h"
#include "bridge/BridgeAccess.h"
#include "bridge/PluginParser.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "net/HttpClient.h"
#include "platform/Platform.h"
#include "widget/FileEncrypt.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

// The only status code for which parseURL() goes on to check the signature.
constexpr int kPayStatusSucceeded = 9000;

}  // namespace

// The controller and the widget manager do not exist yet, so the callbacks set here look them up
// at each call and have an answer for their absence: no widget, navigation allowed, or no
// notification.
CorvaneDelegate::CorvaneDelegate(platform::Platform& platform, EngineFolders folders)
    : platform_(platform), folders_(std::move(folders)), navigationDecision_(platform) {
  services_.platform = &platform_;
  services_.plugins = &registry_;
  services_.quorelJs = &QuorelJS_;
  services_.navigationDelegate = &navigationDecision_;
  // A page belongs to the widget of its window's container.
  services_.widgetOfView = [this](const VAzazuzoView& view) -> std::optional<WidgetPlace> {
    if (!mwWgtMgr_) {
      return std::nullopt;
    }
    // As long as there is no controller to ask, a page is taken to belong to the main widget.
    WidgetPtr widget = meBrwCtrler_ ? meBrwCtrler_->widgetOfView(view) : mwWgtMgr_->mainWidget();
    if (!widget) {
      return std::nullopt;
    }
    return WidgetPlace{mwWgtMgr_->curWidgetPath(*widget), widget->wgtType == kWgtTypeMain};
  };
  navigationDecision_.protectedHistoryRule = [this](BridgeView& view,
                                                    const platform::NavigationRequest& request) {
    return meBrwCtrler_ ? meBrwCtrler_->keepProtectedHistory(view, request)
                        : platform::PolicyDecision::Allow;
  };
  pushNotify = [this] {
    if (meBrwCtrler_) {
      if (VAzazuzoWindowContainer* front = meBrwCtrler_->aboveWindowContainer()) {
        front->pushNotify();
      }
    }
  };
}

CorvaneDelegate::~CorvaneDelegate() {
  // Requests in flight end before the objects their replies reach.
  registration_.reset();
  if (meBrwCtrler_) {
    // The controller holds a bare pointer to the app center and callbacks that use it. They are
    // cleared while both objects still live, so that nothing the controller does in the rest of
    // the teardown reaches a destroyed app center.
    meBrwCtrler_->mAppCenter = nullptr;
    meBrwCtrler_->openAppCenter = nullptr;
    meBrwCtrler_->hideStartWidgetLoading = nullptr;
    meBrwCtrler_->onMainWidgetInFront = nullptr;
  }
  appCenter_.reset();
  // The pages go before the objects they borrow from.
  meBrwCtrler_.reset();
  mwWgtMgr_.reset();
  pluginObj_.reset();
  QuorelJS_.clear();
}

bool CorvaneDelegate::didFinishLaunching(const platform::LaunchOptions& options) {
  // BUtility gets the folders before anything asks it for a path, as readQuorelJS() does for the
  // bridge script and plugin.xml.
  BUtility::setHomePath(folders_.home);
  BUtility::setResourcePath(folders_.bundle);
  BUtility::setQuorelDocument(folders_.home / "Documents");
  std::error_code ec;
  // Folders that already exist are no error. The error code keeps a failure from throwing, and the
  // launch goes on.
  std::filesystem::create_directories(folders_.home / "Documents", ec);
  std::filesystem::create_directories(folders_.home / "tmp", ec);
  container_ =
      base::AppContainer::forEngine(folders_.home, folders_.bundle, folders_.bundle / "widget");
  services_.container = &container_;

  // The controller reads the start orientation from the bundle's
  // information, the widget manager the engine version and the app-center
  // server; both before the first page is built.
  bundleInfo_ = BundleInfo::read(folders_.bundle);
  services_.bundleInfo = [this](const std::string& key) { return bundleInfo_.value(key); };
  // Protected widget pages open with this build's cipher settings.
  FileEncrypt::setPageCipher(PageCipher::fromSettings(
      bundleInfo_.value("page_key").value_or(""), bundleInfo_.value("page_state").value_or("")));
  services_.decryptWithPath = [](const std::string& url) {
    return FileEncrypt().decryptWithPath(url, std::nullopt);
  };

  meBrwCtrler_ = std::make_unique<VAzazuzoController>(services_, platform_.window());
  mwWgtMgr_ = std::make_unique<WWidgetMgr>();
  mwWgtMgr_->setDeviceProfile(&platform_.deviceProfile());
  mwWgtMgr_->setEngineVersion(bundleInfo_.engineVersion());
  mwWgtMgr_->setAppCenterBaseUrl(bundleInfo_.appCenterUrl());
  if (!bundleInfo_.appCenterUrl().empty()) {
    mwWgtMgr_->setAppCenterOrigin(originOfUrl(bundleInfo_.appCenterUrl()));
  }
  meBrwCtrler_->setMwWgtMgr(mwWgtMgr_.get());
  mwWgtMgr_->setArchiveLimits(services_.archiveLimits);
  // These three steps come before loadView(): pages get the bridge script through
  // services_.quorelJs, and the callbacks of registration and app center are then in place when
  // the first page loads.
  readQuorelJS();
  startRegistration();
  startAppCenter();
  // The start page loads before the window shows: showing it first makes
  // the window's drawing surfaces, which holds the loop for a good part of a
  // second on software rendering, and the page's load would wait behind it.
  meBrwCtrler_->loadView();
  platform_.window().present();
  // After loadView: the main widget's row exists when the reply arrives.
  if (registration_) {
    registration_->corvaneRegist();
  }
  // The launch address is parsed here only when isSingleTask() holds; handleOpenURL() is the other
  // way into parseURL().
  if (isSingleTask() && options.url) {
    parseURL(*options.url);
  }
  return true;
}

// Without a server address, or without four usable salts, registration_ stays null and the
// wgtRegist and wgtReport services stay unset. Only the second case is logged.
void CorvaneDelegate::startRegistration() {
  const std::string baseUrl = bundleInfo_.registrationUrl();
  if (baseUrl.empty()) {
    return;
  }
  const auto salts = bundleInfo_.registrationSalts();
  if (!salts) {
    BUtility::writeLog("registration: registration_salts must hold four texts; no registration");
    return;
  }
  const platform::DeviceProfile& device = platform_.deviceProfile();
  RegistrationSettings settings{
      .baseUrl = baseUrl,
      .salts = *salts,
      .engineVersion = bundleInfo_.engineVersion(),
      .screenSize = BUtility::getScreenWAndH(device.screenWidth, device.screenHeight),
      .deviceId = BUtility::getDeviceIdentifyNo(device.deviceIdentifier),
  };
  // The hooks look up the controller and the widget manager at each call. openRegistry holds the
  // device profile by reference, so the platform must outlive registration_; it opens a new
  // registry each time and hands it to the caller.
  PlatformRegistration::Hooks hooks{
      .openRegistry =
          [&device] {
            WidgetSQL registry = WidgetSQL::forEngine(device);
            registry.Open_database(WidgetSQL::kDatabaseName);
            return registry;
          },
      .mainWidget = [this] { return mwWgtMgr_ ? mwWgtMgr_->mainWidget() : nullptr; },
      .mySpaceChanged =
          [this](int showSpaceTag) {
            if (meBrwCtrler_)
              meBrwCtrler_->getHideEnterStatus(showSpaceTag);
          },
      .adStatusChanged =
          [this](int openAdStatus) {
            if (meBrwCtrler_ && meBrwCtrler_->meBrwMainFrm()) {
              meBrwCtrler_->meBrwMainFrm()->updateAdStatus(openAdStatus);
            }
          },
      .log = [](const std::string& line) { BUtility::writeLog(line); },
  };
  registration_ = std::make_unique<PlatformRegistration>(net::engineHttpClient(),
                                                         std::move(settings), std::move(hooks));
  services_.wgtRegist = [this](const WWidget& widget) { registration_->wgtRegist(widget); };
  services_.wgtReport = [this](const WWidget& widget) { registration_->wgtReport(widget); };
}

// Without a server address appCenter_ stays null and the controller's app-center members are left
// untouched.
void CorvaneDelegate::startAppCenter() {
  const std::string baseUrl = bundleInfo_.appCenterUrl();
  if (baseUrl.empty()) {
    return;
  }
  AppCenterSetup setup{
      .baseUrl = baseUrl,
      .documents = folders_.home / "Documents",
      .privateDir = folders_.home / "Library",
      .limits = services_.archiveLimits,
  };
  // Finds the root page anew at each call and gives null as soon as one link from the controller
  // to the window is missing; the script is then dropped. The hook below keeps a copy of this
  // lambda, because the local one ends with the method.
  auto rootView = [this]() -> VAzazuzoView* {
    VAzazuzoWidgetContainer* widgets = meBrwCtrler_ ? meBrwCtrler_->brwWidgetContainer() : nullptr;
    VAzazuzoWindowContainer* root = widgets ? widgets->meRootBrwWndContainer : nullptr;
    return root && root->meRootBrwWnd ? root->meRootBrwWnd->meBrwView.get() : nullptr;
  };
  AppCenterHooks hooks{
      .mainWidget = [this] { return mwWgtMgr_ ? mwWgtMgr_->mainWidget() : nullptr; },
      .evaluateInRootView =
          [rootView](const std::string& script) {
            if (VAzazuzoView* view = rootView())
              view->evaluateScript(script);
          },
      .shown = [this] { hideAdvertisement(); },
      .closed = [this] { appCenterClosed(); },
      .forgetWidget =
          [this](const std::string& appId) {
            if (mwWgtMgr_)
              mwWgtMgr_->removeWgtByAppId(appId);
          },
      .log = [](const std::string& line) { BUtility::writeLog(line); },
      .nowMs = nullptr,
  };
  appCenter_ = std::make_unique<AppCenter>(platform_, net::engineHttpClient(), std::move(setup),
                                           std::move(hooks));
  // The callbacks below use appCenter_ without a check, so they may be set only once it exists,
  // and the destructor clears them before it goes. A request to open is ignored while hasShowTag()
  // holds.
  meBrwCtrler_->mAppCenter = appCenter_.get();
  meBrwCtrler_->openAppCenter = [this](VAzazuzoView&) {
    if (!appCenter_->hasShowTag())
      appCenter_->open();
  };
  meBrwCtrler_->hideStartWidgetLoading = [this](int code, const std::string& appId) {
    appCenter_->hideLoading(code, appId);
  };
  meBrwCtrler_->onMainWidgetInFront = [this] { appCenter_->mainWidgetInFront(); };
}

// Runs when the app center reports that it has closed, and gives the window back to the widget:
// rotation is unlocked, the toolbar returns if the main widget's getMySpaceStatus() is not zero,
// and the front page is told.
void CorvaneDelegate::appCenterClosed() {
  if (!meBrwCtrler_) {
    return;
  }
  meBrwCtrler_->unlockRotation();
  const WidgetPtr main = mwWgtMgr_ ? mwWgtMgr_->mainWidget() : nullptr;
  if (VAzazuzoMainFrame* frame = meBrwCtrler_->meBrwMainFrm();
      frame && frame->meBrwToolBar && main && main->getMySpaceStatus()) {
    frame->meBrwToolBar->setHidden(false);
  }
  if (VAzazuzoView* front = meBrwCtrler_->frontView()) {
    // The test within the script skips the call for a page that has set no onStateChange handler.
    front->evaluateScript("if(zodWindow.onStateChange!=null){zodWindow.onStateChange(0);}");
    // The page that showed the advertisement before the app center opened
    // is asked to show it again; its timers start anew with it.
    front->remindAdvertisement();
  }
}

// Runs when the app center is shown. The timers are ended along with hiding the view;
// appCenterClosed() later has the front page ask for its advertisement again.
void CorvaneDelegate::hideAdvertisement() {
  VAzazuzoMainFrame* frame = meBrwCtrler_ ? meBrwCtrler_->meBrwMainFrm() : nullptr;
  if (frame == nullptr || !frame->meAdBrwView) {
    return;
  }
  frame->meAdBrwView->setHidden(true);
  frame->invalidateAdTimers();
}

// Joins the decrypted core script and the plugin stubs in QuorelJS_, the core first. If the core
// cannot be read, the text "(null)" takes its place and the launch goes on; if there are no stubs,
// the core stands alone. The string is therefore never empty after this.
void CorvaneDelegate::readQuorelJS() {
  auto core = BUtility::AESDecryptFile(BUtility::getResPath("zod/zod.js"));
  pluginObj_ = std::make_unique<PluginParser>();
  auto stubs = pluginObj_->initPluginJS(BUtility::getResPath("plugin.xml"));
  const std::string coreText = core ? *core : std::string("(null)");
  if (!core) {
    systemLog("corvane: the bridge script could not be read; pages get no bridge");
  }
  if (stubs && !stubs->empty()) {
    QuorelJS_ = coreText + "\n" + *stubs;
  } else {
    QuorelJS_ = coreText + "\n";
  }
}

VAzazuzoView* CorvaneDelegate::frontPage() const {
  return meBrwCtrler_ ? meBrwCtrler_->frontView() : nullptr;
}

// Without a front page the script is dropped, so lifecycle events may come before the first page
// exists or after the last has gone. The script's result is not used.
void CorvaneDelegate::evaluateInFrontPage(const std::string& script) {
  if (VAzazuzoView* page = frontPage()) {
    page->stringByEvaluatingJavaScriptFromString(script);
  }
}

// A lifecycle call such as "zodWidget.onTerminate();", made only when the
// page has that handler: a page without one would otherwise throw, and
// every uncaught error is reported as the page's own.
std::string CorvaneDelegate::lifecycleEvent(const std::string& handler) {
  // "onResume" gives "if(window.zodWidget&&zodWidget.onResume!=null){zodWidget.onResume();}".
  // Reading zodWidget through window gives undefined when it is missing, where the bare name would
  // throw. The handler goes in as it is, so it must be a plain identifier.
  return "if(window.zodWidget&&zodWidget." + handler + "!=null){zodWidget." + handler + "();}";
}

void CorvaneDelegate::willResignActive() {
  evaluateInFrontPage(lifecycleEvent("onSuspend"));
}

void CorvaneDelegate::didBecomeActive() {
  evaluateInFrontPage(lifecycleEvent("onResume"));
}

// Stops the registration's network service, which willEnterForeground() starts again, so the two
// calls belong together. The page's onSuspend and onResume events come from willResignActive() and
// didBecomeActive(), not from this pair.
void CorvaneDelegate::didEnterBackground() {
  if (registration_) {
    registration_->stopAllNetService();
  }
  if (meBrwCtrler_) {
    meBrwCtrler_->stopAllPages();
  }
  BUtility::writeLog("background");
}

void CorvaneDelegate::willEnterForeground() {
  if (registration_) {
    registration_->startAllNetService();
  }
  BUtility::writeLog("foreground");
}

void CorvaneDelegate::willTerminate() {
  // Settings changed in the last moments are written first: the platform
  // may cut the rest of the ending short, and the page's handler may take
  // as long as it likes.
  platform_.settings().flush();
  evaluateInFrontPage(lifecycleEvent("onTerminate"));
  // Emptied after the page's handler has been called, so that files the handler leaves there go
  // too.
  emptyTemporaryFolder();
  // The onTerminate handler may have changed settings since the first flush.
  platform_.settings().flush();
}

// Removes what the folder holds but keeps the folder itself. Each removal has its own error code,
// so an entry that cannot be deleted is logged and the loop goes on; ec ends the loop only when
// the listing itself fails, for example because the folder is missing.
void CorvaneDelegate::emptyTemporaryFolder() {
  const std::filesystem::path tmp = BUtility::tmpPath();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    std::filesystem::remove_all(it->path(), removeError);
    if (removeError) {
      systemLog("Failed to delete: " + it->path().string() + " (error: " + removeError.message() +
                ")");
    }
  }
}

void CorvaneDelegate::didReceiveMemoryWarning() {
  BUtility::writeLog("corvane application receive memory warning");
  // The platform tells the root controller too.
  if (meBrwCtrler_) {
    meBrwCtrler_->didReceiveMemoryWarning();
  }
}

void CorvaneDelegate::didRegisterForRemoteNotifications(const std::string& tokenDescription) {
  // The description comes as hexadecimal groups in angle brackets: "<abcd 1234>" becomes
  // "abcd1234". Text that is empty or holds only brackets gives an empty token, and the stored one
  // is then left as it was.
  std::string token = tokenDescription;
  size_t first = token.find_first_not_of("<>");
  size_t last = token.find_last_not_of("<>");
  token = first == std::string::npos ? std::string() : token.substr(first, last - first + 1);
  std::erase(token, ' ');
  ZDNSLog("str = %@", tokenDescription);
  ZDNSLog("substr = %@", token);
  if (!token.empty()) {
    platform_.settings().set("deviceToken", token);
  }
}

void CorvaneDelegate::didFailToRegisterForRemoteNotifications(const std::string& error) {
  ZDNSLog("Error: %@", error);
}

// Takes the widget's part out of the payload: {"aps":{"userInfo":{"id":1}}} stores {"id":1}. A
// payload that is not valid JSON, or that lacks one of these levels, ends here without changing
// the stored data.
void CorvaneDelegate::didReceiveRemoteNotification(const std::string& payloadJson) {
  ZDNSLog("userinfo = %@", payloadJson);
  auto payload = nlohmann::json::parse(payloadJson, nullptr, /*allow_exceptions=*/false);
  if (!payload.is_object()) {
    return;
  }
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object()) {
    return;
  }
  auto userInfo = aps->find("userInfo");
  if (userInfo == aps->end() || userInfo->is_null()) {
    return;
  }
  // Text is stored without its JSON quotes, anything else as compact JSON. The replace handler
  // makes dump() substitute invalid UTF-8 where it would throw by default.
  const std::string stored =
      userInfo->is_string()
          ? userInfo->get<std::string>()
          : userInfo->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Stored before pushNotify runs, so the data is already in the settings when the front window is
  // told. A later push replaces it.
  platform_.settings().set("pushData", stored);
  ZDNSLog("save succ,userdata = %@", stored);
  if (meBrwCtrler_ && pushNotify) {
    pushNotify();
  }
}

bool CorvaneDelegate::handleOpenURL(const std::string& url) {
  parseURL(url);
  return true;
}

// paymentReturn_ sees the address first, and true from it ends the matter. Otherwise payment_
// parses it and the front page gets a status: 0 for the success code with a verified signature, 3
// for the success code when the key is missing or the check fails, and 2 for any other code. An
// address that payment_ cannot parse is ignored.
void CorvaneDelegate::parseURL(const std::string& url) {
  if (paymentReturn_ && paymentReturn_(url)) {
    return;
  }
  if (payment_ == nullptr) {
    return;
  }
  auto result = payment_->parse(url);
  if (!result) {
    return;
  }
  int status = 2;
  if (result->statusCode == kPayStatusSucceeded) {
    auto key = payment_->getPayPublicRsaKey();
    if (!key) {
      systemLog("公钥为空");
    }
    // The test of key comes first, so verify() is not called and *key is not read when there is
    // none.
    status = key && payment_->verify(result->resultString, result->signature, *key) ? 0 : 3;
  }
  auto message = BUtility::getTransferredString(result->statusMessage);
  evaluateInFrontPage("if(zodPay.onStatus!=null){zodPay.onStatus(" + std::to_string(status) + ",'" +
                      message.value_or(std::string()) + "');}");
}

// Either a system version below 4.0 or one of the two models is enough: an "iPod2,1" with version
// 4.2 still counts as single-task.
bool CorvaneDelegate::isSingleTask() const {
  const auto& profile = platform_.deviceProfile();
  const double version = BUtility::getSystemVersion(profile.systemVersion);
  return version < 4.0 || profile.model.find("iPod1,1") != std::string::npos ||
         profile.model.find("iPod2,1") != std::string::npos;
}

}  // namespace corvane
