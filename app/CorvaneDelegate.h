#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/BundleInfo.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "platform/ApplicationDelegate.h"

namespace corvane {

namespace platform {
class Platform;
}
class PaymentUrlHandler;
class PluginParser;
class PlatformRegistration;
class AppCenter;
class VAzazuzoController;
class VAzazuzoView;
class WWidgetMgr;

// Where the engine keeps its files for this run.
struct EngineFolders {
  std::filesystem::path home;    // holds "Documents", "tmp" and "Library"
  std::filesystem::path bundle;  // the resource folder "<Name>.app"
};

// The root of everything the engine owns: the browser controller, the
// widget manager and the page script text. Turns the platform's lifecycle
// into events for the page in front.
class CorvaneDelegate : public platform::ApplicationDelegate {
 public:
  CorvaneDelegate(platform::Platform& platform, EngineFolders folders);
  ~CorvaneDelegate() override;

  bool didFinishLaunching(const platform::LaunchOptions& options) override;
  void willResignActive() override;
  void didBecomeActive() override;
  void didEnterBackground() override;
  void willEnterForeground() override;
  void willTerminate() override;
  void didReceiveMemoryWarning() override;
  void didRegisterForRemoteNotifications(const std::string& tokenDescription) override;
  void didFailToRegisterForRemoteNotifications(const std::string& error) override;
  void didReceiveRemoteNotification(const std::string& payloadJson) override;
  bool handleOpenURL(const std::string& url) override;

  // Builds the page script text: the decrypted bridge script and the stubs.
  void readQuorelJS();
  const std::string& QuorelJS() const { return QuorelJS_; }
  // Hands an address the application was opened with to the payment module.
  void parseURL(const std::string& url);
  // True on systems that cannot keep applications running in the background.
  bool isSingleTask() const;

  // The page in front, or null while there is none.
  VAzazuzoView* frontPage() const;

  platform::Platform& platform() { return platform_; }
  PluginRegistry& plugins() { return registry_; }
  BrowserServices& services() { return services_; }
  VAzazuzoController* meBrwCtrler() const { return meBrwCtrler_.get(); }
  WWidgetMgr* mwWgtMgr() const { return mwWgtMgr_.get(); }
  // The payment module, once there is one (borrowed).
  void setPaymentUrlHandler(PaymentUrlHandler* handler) { payment_ = handler; }
  // Takes a payment answer to the page that paid; true when `url` was one
  // (the front page then hears nothing of it).
  void setPaymentReturn(std::function<bool(const std::string& url)> handler) {
    paymentReturn_ = std::move(handler);
  }
  // Tells the front widget that a push notification arrived; set by the
  // window containers.
  std::function<void()> pushNotify;

 private:
  void evaluateInFrontPage(const std::string& script);
  static std::string lifecycleEvent(const std::string& handler);
  void emptyTemporaryFolder();
  // The exchanges with the registration server, when one is set.
  void startRegistration();
  // The app center, when the build names an app-center server.
  void startAppCenter();
  void appCenterClosed();
  // Hides the advertisement strip and stops its timers while the app
  // center covers the pages.
  void hideAdvertisement();

  platform::Platform& platform_;
  EngineFolders folders_;
  PluginRegistry registry_;
  CBrowserWindow navigationDecision_;
  BrowserServices services_;
  base::AppContainer container_;
  std::string QuorelJS_;
  // The bundle's information file, read at launch.
  BundleInfo bundleInfo_;
  std::unique_ptr<PluginParser> pluginObj_;
  std::unique_ptr<WWidgetMgr> mwWgtMgr_;
  std::unique_ptr<VAzazuzoController> meBrwCtrler_;
  std::unique_ptr<PlatformRegistration> registration_;
  std::unique_ptr<AppCenter> appCenter_;
  PaymentUrlHandler* payment_ = nullptr;
  std::function<bool(const std::string& url)> paymentReturn_;
};

}  // namespace corvane
