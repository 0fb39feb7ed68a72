#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/ExtractLimits.h"
#include "base/AppContainer.h"
#include "base/WidgetPlace.h"
#include "net/TextLimit.h"
#include "platform/MediaPipelines.h"
#include "platform/WebView.h"
#include "widget/WWidget.h"

namespace corvane {

namespace platform {
class Platform;
}
class BViewHost;
class CBrowserWindow;
class PluginRegistry;
class VAzazuzoView;

// The engine-wide services every page view borrows. Owned by whoever owns
// the views (the browser controller); outlives every view.
struct BrowserServices {
  platform::Platform* platform = nullptr;
  // The folders page script may reach; nothing when unset.
  const base::AppContainer* container = nullptr;
  const PluginRegistry* plugins = nullptr;
  // The page script text evaluated in every page after it loads.
  const std::string* quorelJs = nullptr;
  CBrowserWindow* navigationDelegate = nullptr;
  // The widget a view's page belongs to; absent when none is known.
  std::function<std::optional<WidgetPlace>(const VAzazuzoView&)> widgetOfView;
  // Console lines of every page, when someone wants them.
  std::function<void(const platform::ConsoleMessage&)> consoleSink;
  // Every page that could not be loaded, when someone wants to know.
  std::function<void(const std::string& url, const std::string& message)> pageLoadFailed;

  // How page views reach the screen; made by the first view when unset.
  std::shared_ptr<BViewHost> viewHost;
  // The decrypted text of a protected widget page; absent when it cannot be
  // read or no decryption is available yet.
  std::function<std::optional<std::string>(const std::string& path)> decryptWithPath;
  // The main widget's software registration and start-up report, sent when
  // its start page is requested; nothing is sent while these are unset.
  std::function<void(const WWidget&)> wgtRegist;
  std::function<void(const WWidget&)> wgtReport;
  // A value of the bundle's information file (e.g. "UIInterfaceOrientation").
  std::function<std::optional<std::string>(const std::string& key)> bundleInfo;
  // Ends the application through its normal termination path (the front
  // page hears onTerminate, the temporary folder is emptied once). Unset,
  // nothing can end the application from inside the browser.
  std::function<void()> terminateApplication;
  // How far an archive a page unpacks may expand (the information file's
  // "unzip_limit_mb", and the free space).
  ExtractLimits archiveLimits;
  // The most response text a request may bring into memory for a page (the
  // information file's "http_text_limit_mb").
  std::uint64_t httpTextLimit = net::kDefaultHttpTextLimitMb * kMebibyte;
  // The XMPP service domain of chat addresses (the information file's
  // "jabber_domain"); empty: the host a page logs in to.
  std::string jabberDomain;
  // The camera, microphone, sound output and photo folder of this run.
  platform::MediaSettings media;
};

}  // namespace corvane
