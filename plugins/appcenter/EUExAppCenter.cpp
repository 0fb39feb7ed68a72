/*
 * Lets the app center's own pages report a login, start a download, log out and read the session
 * key. Calls arrive through the method table and ask trustedAppCenter for the AppCenter, which is
 * found through the browser view's controller. That check compares the widget's app id and the
 * page's origin with the app center's, and a null result means the request is not carried out.
 */
#include "plugins/appcenter/EUExAppCenter.h"

#include <algorithm>
#include <cctype>

#include "appcenter/AppCenter.h"
#include "base/UrlParts.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"

namespace corvane {

namespace {

std::string lower(std::string text) {
  // Takes unsigned char because std::tolower is undefined for negative values, which a plain char
  // may hold.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Scheme, host and port, the port filled in from the scheme.
std::string originOf(const std::string& url) {
  // An empty result means there is no usable origin. Scheme HTTPS with host Shop and no port gives
  // https, shop and 443, so different spellings of one origin compare equal.
  const base::UrlParts parts = base::parseUrl(url);
  if (!parts.scheme || !parts.host || parts.host->empty())
    return {};
  const std::string scheme = lower(*parts.scheme);
  // The -1 never reaches the result, as schemes other than http and https are turned away next.
  int port = parts.port.value_or(scheme == "https" ? 443 : scheme == "http" ? 80 : -1);
  if (scheme != "http" && scheme != "https")
    return {};
  return scheme + "://" + lower(*parts.host) + ":" + std::to_string(port);
}

}  // namespace

const EUExAppCenter::MethodTable& EUExAppCenter::methodTable() {
  static const MethodTable table{
      {"appCenterLoginResult", &EUExAppCenter::appCenterLoginResult},
      {"downloadApp", &EUExAppCenter::downloadApp},
      {"loginOut", &EUExAppCenter::loginOut},
      {"getSessionKey", &EUExAppCenter::getSessionKey},
  };
  return table;
}

bool EUExAppCenter::isAppCenterPage(const std::string& appId, const std::string& pageUrl,
                                    const std::string& serverBase) {
  if (appId != AppCenter::kLoginAppId && appId != AppCenter::kMoreAppsAppId)
    return false;
  const std::string server = originOf(serverBase);
  // The empty check matters: two addresses without a usable origin would otherwise compare equal.
  // Ports count too, so a server on 8443 does not match a page on the default 443.
  return !server.empty() && originOf(pageUrl) == server;
}

AppCenter* EUExAppCenter::appCenter() const {
  // Gives null when there is no view, when it is of another type, or when the controller is
  // missing.
  auto* view = dynamic_cast<VAzazuzoView*>(meBrwView());
  VAzazuzoController* ctrler = view != nullptr ? view->meBrwCtrler : nullptr;
  return ctrler != nullptr ? ctrler->mAppCenter : nullptr;
}

AppCenter* EUExAppCenter::trustedAppCenter(const char* method) const {
  AppCenter* center = appCenter();
  // Returns without a warning, unlike the wrong-page case below. Past this point the view is known
  // to exist, since the center was reached through it.
  if (center == nullptr)
    return nullptr;
  const std::string appId = meBrwView()->widgetAppId().value_or(std::string());
  if (!isAppCenterPage(appId, meBrwView()->currentUrl(), center->baseUrl())) {
    warnAuthor(std::string("zodAppCenter.") + method + " is only for the app center's own pages");
    return nullptr;
  }
  return center;
}

void EUExAppCenter::appCenterLoginResult(const std::vector<std::string>& args) {
  AppCenter* center = trustedAppCenter("appCenterLoginResult");
  if (center == nullptr)
    return;
  const std::string& result = arg(args, 0);
  // An empty first argument is how the page reports a failed login; other text is handed on as the
  // result.
  if (result.empty()) {
    center->userLoginFail();
  } else {
    center->userLoginSuccess(result);
  }
}

void EUExAppCenter::downloadApp(const std::vector<std::string>& args) {
  if (AppCenter* center = trustedAppCenter("downloadApp"))
    center->moreAppDownload(arg(args, 0));
}

void EUExAppCenter::loginOut(const std::vector<std::string>&) {
  if (AppCenter* center = trustedAppCenter("loginOut"))
    center->loginOut();
  jsSuccessWithName("zodAppCenter.cbLoginOut", 0, kDataInt, 0);
}

void EUExAppCenter::getSessionKey(const std::vector<std::string>&) {
  AppCenter* center = trustedAppCenter("getSessionKey");
  // A refused call and a missing key both end as nullopt, so the page gets the same callback
  // without a value in either case.
  const std::optional<std::string> key = center ? center->sessionKey() : std::nullopt;
  if (key) {
    jsSuccessWithText("zodAppCenter.cbGetSessionKey", 0, kDataText, *key);
  } else {
    jsSuccessWithName("zodAppCenter.cbGetSessionKey", 0, kDataText, std::nullopt);
  }
}

}  // namespace corvane
