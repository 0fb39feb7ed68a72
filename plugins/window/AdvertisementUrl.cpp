#include "plugins/window/AdvertisementUrl.h"

#include "base/Md5Hex.h"

namespace corvane {

namespace {

// App ids are digits and letters; anything else is escaped so that it
// cannot end the value early or add a parameter.
std::string queryValue(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

}  // namespace

std::string advertisementUrl(const AdvertisementRequest& request) {
  std::string base = request.serverUrl;
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  const int designWidth = request.tablet ? 768 : 320;
  const int designHeight = request.tablet ? 1024 : 460;
  return base + "/mobile/adver.wg?appid=" + queryValue(request.appId) +
         "&pt=0&dw=" + std::to_string(designWidth) + "&dh=" + std::to_string(designHeight) +
         "&md5=" + base::md5Hex(request.appId + request.digestText) +
         "&type=" + (request.wholeWindow ? "1" : "0");
}

}  // namespace corvane
