#pragma once

#include <optional>
#include <string>

namespace corvane::platform {

struct LaunchOptions {
  // An address the application was opened with, when launched by one.
  std::optional<std::string> url;
};

// The application's side of the platform's lifecycle. The platform calls
// these on the main context, in the order the application moves through its
// states.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool didFinishLaunching(const LaunchOptions& options) = 0;
  virtual void willResignActive() = 0;
  virtual void didBecomeActive() = 0;
  virtual void didEnterBackground() = 0;
  virtual void willEnterForeground() = 0;
  virtual void willTerminate() = 0;
  virtual void didReceiveMemoryWarning() = 0;
  // `tokenDescription` is the token's text form, e.g. "<0a1b 2c3d>".
  virtual void didRegisterForRemoteNotifications(const std::string& tokenDescription) = 0;
  virtual void didFailToRegisterForRemoteNotifications(const std::string& error) = 0;
  // `payloadJson` is the notification as JSON text.
  virtual void didReceiveRemoteNotification(const std::string& payloadJson) = 0;
  virtual bool handleOpenURL(const std::string& url) = 0;
};

}  // namespace corvane::platform
