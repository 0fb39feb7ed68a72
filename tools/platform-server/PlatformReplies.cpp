/*
 * Turns a path and its decoded query into one of three XML replies, or a plain-text 400 or 404.
 * Each exchange first checks its required values with hasAll and only then builds a body, so
 * nothing is generated for a rejected request. The object keeps no record of registrations:
 * platform ids come from the supplied function, widget ids are computed from the request, and the
 * switches are fixed at construction.
 */
#include "PlatformReplies.h"

#include <initializer_list>

#include "base/Md5Hex.h"

namespace corvane::platformserver {

namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A value that is present but empty counts as missing, so "imei=" is refused just like no imei at
// all.
bool hasAll(const Query& query, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = query.find(name);
    if (it == query.end() || it->second.empty())
      return false;
  }
  return true;
}

// A request the server cannot register: the engine stores nothing on 400.
Reply badRequest(const std::string& why) {
  return Reply{400, "text/plain; charset=utf-8", why + "\n"};
}

}  // namespace

PlatformReplies::PlatformReplies(std::function<std::string()> newPlatformId,
                                 StartupSwitches switches)
    : newPlatformId_(std::move(newPlatformId)), switches_(switches) {}

// Keeps the first 20 characters of the digest. Changing the separator, the order or the length
// would give already registered widgets different ids.
std::string PlatformReplies::widgetIdFor(const std::string& corvaneId, const std::string& appId) {
  // A separator no id holds keeps ("ab", "c") apart from ("a", "bc").
  return base::md5Hex(corvaneId + '\n' + appId).substr(0, 20);
}

Reply PlatformReplies::answer(const std::string& path, const Query& query) const {
  if (path == "/mobile/wg-reg.wg")
    return platformRegistration(query);
  if (path == "/mobile/soft-reg.wg")
    return softwareRegistration(query);
  if (path == "/mobile/soft-startup-report.wg")
    return startupReport(query);
  return Reply{404, "text/plain; charset=utf-8", "not found\n"};
}

Reply PlatformReplies::platformRegistration(const Query& query) const {
  if (!hasAll(query, {"ver", "screenSize", "imei"})) {
    return badRequest("ver, screenSize and imei are needed");
  }
  // Each accepted request calls newPlatformId_ again, so repeating a registration asks for another
  // id, unlike the widget id below.
  return Reply{200, "text/xml; charset=utf-8",
               std::string(kXmlHead) + "<registration>\n\t<corvaneId>" + newPlatformId_() +
                   "</corvaneId>\n</registration>\n"};
}

Reply PlatformReplies::softwareRegistration(const Query& query) const {
  if (!hasAll(query, {"corvaneId", "appId", "channelCode", "ver", "imei", "md5Code"})) {
    return badRequest("corvaneId, appId, channelCode, ver, imei and md5Code are needed");
  }
  // at() throws for a missing key; the hasAll check above is what rules that out here.
  const std::string widgetId = widgetIdFor(query.at("corvaneId"), query.at("appId"));
  return Reply{200, "text/xml; charset=utf-8",
               std::string(kXmlHead) + "<registration>\n\t<widgetId>" + widgetId +
                   "</widgetId>\n</registration>\n"};
}

Reply PlatformReplies::startupReport(const Query& query) const {
  if (!hasAll(query, {"widgetId"}))
    return badRequest("widgetId is needed");
  // The same switches go to every widget, as widgetId is required but does not affect the values.
  // With the default switches the three elements hold 1, 1 and 0.
  return Reply{
      200, "text/xml; charset=utf-8",
      std::string(kXmlHead) + "<report>\n\t<mySpaceStatus>" +
          std::to_string(switches_.mySpaceStatus) + "</mySpaceStatus>\n\t<mySpaceMoreApp>" +
          std::to_string(switches_.mySpaceMoreApp) + "</mySpaceMoreApp>\n\t<widgetAdStatus>" +
          std::to_string(switches_.widgetAdStatus) + "</widgetAdStatus>\n</report>\n"};
}

}  // namespace corvane::platformserver
