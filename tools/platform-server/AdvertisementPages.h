#pragma once

#include <optional>
#include <string>

#include "PlatformReplies.h"

namespace corvane::platformserver {

// Where the advertisement pages come from and how requests are checked.
struct AdvertisementSettings {
  // A folder of pages: "<appid>.html" for one widget, else "index.html";
  // its other files are served under "/ads/". Empty: the built-in page.
  std::string folder;
  // The fixed text the engine mixes into the request's digest; when set, a
  // request whose "md5" is not MD5(appid + text) is refused with 403.
  std::string digestText;
};

// The advertisement request "/mobile/adver.wg" (appid, pt, dw, dh, md5,
// type) and the files of the advertisement folder under "/ads/". Absent
// for other paths.
std::optional<Reply> answerAdvertisement(const AdvertisementSettings& settings,
                                         const std::string& path, const Query& query);

}  // namespace corvane::platformserver
