#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

class AppCenter;

// zodAppCenter: what the app center's own pages (the login and more-apps
// widgets from the app-center server) tell the app center. The session
// key and installs are theirs alone: other pages are refused.
class EUExAppCenter : public EUExPlugin<EUExAppCenter> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  void appCenterLoginResult(const std::vector<std::string>& args);
  void downloadApp(const std::vector<std::string>& args);
  void loginOut(const std::vector<std::string>& args);
  void getSessionKey(const std::vector<std::string>& args);

  // Whether a page at `pageUrl` of widget `appId` is one of the app
  // center's own pages of the server at `serverBase`.
  static bool isAppCenterPage(const std::string& appId, const std::string& pageUrl,
                              const std::string& serverBase);

 private:
  AppCenter* appCenter() const;
  // The app center, when this page may reach it; warns otherwise.
  AppCenter* trustedAppCenter(const char* method) const;
};

}  // namespace corvane
