#pragma once

#include <functional>
#include <map>
#include <string>

namespace corvane::platformserver {

using Query = std::map<std::string, std::string>;

// What the server answers one request with.
struct Reply {
  unsigned status = 200;
  std::string contentType = "text/xml; charset=utf-8";
  std::string body;
};

// The switches a start-up report reply hands to the engine: bit 0 of the
// my-space value shows the ball, bit 1 the more-apps entry.
struct StartupSwitches {
  int mySpaceStatus = 1;
  int mySpaceMoreApp = 1;
  int widgetAdStatus = 0;
};

// Answers of the registration server: platform registration, software
// registration and start-up report. `newPlatformId` gives a fresh platform
// id for each platform registration.
class PlatformReplies {
 public:
  explicit PlatformReplies(std::function<std::string()> newPlatformId,
                           StartupSwitches switches = {});

  // The reply to `path` with its decoded query; nullopt-like 404 for a path
  // this server does not know.
  Reply answer(const std::string& path, const Query& query) const;

  // The widget id given to `appId` registered on platform `corvaneId`: the
  // same pair always gets the same id, so a registration repeated after a
  // lost reply does not make a second widget.
  static std::string widgetIdFor(const std::string& corvaneId, const std::string& appId);

 private:
  Reply platformRegistration(const Query& query) const;
  Reply softwareRegistration(const Query& query) const;
  Reply startupReport(const Query& query) const;

  std::function<std::string()> newPlatformId_;
  StartupSwitches switches_;
};

}  // namespace corvane::platformserver
