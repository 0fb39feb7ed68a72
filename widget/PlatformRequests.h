#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The four fixed texts mixed into a software registration's signature,
// shared with the registration server.
using RegistrationSalts = std::array<std::string, 4>;

// The signature of a software registration: MD5 over imei, salt 1,
// corvaneId, salt 2, appId, salt 3, ver, salt 4, channelCode (no
// separators), as 32 lower-case hexadecimal digits.
std::string md5Str(const std::string& imei, const std::string& corvaneId, const std::string& appId,
                   const std::string& ver, const std::string& channelCode,
                   const RegistrationSalts& salts);

// Paths of the registration server's exchanges.
inline constexpr const char* kPlatformRegistrationPath = "/mobile/wg-reg.wg";
inline constexpr const char* kSoftwareRegistrationPath = "/mobile/soft-reg.wg";
inline constexpr const char* kStartupReportPath = "/mobile/soft-startup-report.wg";

// `base` (scheme and host, a trailing "/" allowed) followed by `path` and
// the query of `values` in order, each value percent-escaped so that none
// can add a parameter of its own.
std::string registrationAddress(
    std::string_view base, std::string_view path,
    const std::initializer_list<std::pair<const char*, std::string>>& values);

// The values of a start-up report reply: the attributes of every element
// (later ones replace earlier ones), then the text of "mySpaceStatus",
// "mySpaceMoreApp" and "widgetAdStatus". Empty for a body that is not XML.
using StartupReportReply = std::map<std::string, std::string>;
StartupReportReply parseStartupReport(std::string_view body);

// The my-space value a reply asks for (bit 0: the ball, bit 1: the
// more-apps entry); absent unless it holds both switches.
std::optional<int> mySpaceValue(const StartupReportReply& reply);

}  // namespace corvane
