#pragma once

#include <string>
#include <vector>

#include "platform/WebView.h"
#include "widget/WWidget.h"

namespace corvane {

namespace base {
class AppContainer;
}

// Whether a page may use the native bridge of the widget it is shown for.
enum class BridgeRight {
  // One of the widget's own pages: a file in the application's folders or
  // the bundle (protected pages and HTML text the widget passed take the
  // address of the widget page they belong to), or the engine's blank page.
  WidgetPage,
  // A page of an origin the widget's config.xml lists in an <access> element.
  ListedOrigin,
  Refused
};

// The right of `frame`. With no container (an engine that confines nothing
// to the application's folders) every local file counts as the widget's.
BridgeRight bridgeRight(const platform::FrameIdentity& frame, const WWidget* widget,
                        const base::AppContainer* container);

// Whether `origin` ("https://example.com:8443", "null" for opaque origins) is
// one that `access` lists: same scheme, host and port, or a host below the
// listed one when the element allows subdomains; "*" lists every origin.
bool originListed(const std::vector<WidgetAccess>& access, const std::string& origin);

// The origin of a page address as a web engine serialises it: scheme, host
// and a port other than the scheme's default for web addresses, "null" for
// everything else.
std::string originOfUrl(const std::string& url);

// The console line that tells the author why a page of `origin` was refused
// and what to add to config.xml.
std::string refusedOriginWarning(const std::string& origin, const std::string& what);

}  // namespace corvane
