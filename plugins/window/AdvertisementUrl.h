#pragma once

#include <string>

namespace corvane {

// The address of the advertisement page for a widget: the server's base
// address, the path "/mobile/adver.wg" and the query naming the widget, the
// design size of the screen, the digest of the app id with the fixed text,
// and whether the page covers the whole window.
struct AdvertisementRequest {
  std::string serverUrl;   // scheme, host and port; a trailing "/" is ignored
  std::string digestText;  // the fixed 36-character text of the build settings
  std::string appId;
  bool tablet = false;
  bool wholeWindow = false;
};

std::string advertisementUrl(const AdvertisementRequest& request);

}  // namespace corvane
