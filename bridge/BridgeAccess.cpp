/*
 * Decides what a frame may do with the native bridge, from its address, its origin and the
 * widget's access list. bridgeRight judges file addresses by the container and other pages by
 * originListed, which compares parsed, lower-cased origins. Two further helpers derive an origin
 * from an address and word the refusal message. No state is kept between calls.
 */
#include "bridge/BridgeAccess.h"

#include <algorithm>
#include <cctype>

#include "base/AppContainer.h"
#include "base/BUtility.h"
#include "base/UrlParts.h"

namespace corvane {

namespace {

std::string lowered(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int defaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  // Schemes with no known default share -1, so two such origins without a port still compare
  // equal; originOfUrl also reads it as "not a web address".
  return -1;
}

struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;
};

std::optional<Origin> parseOrigin(const std::string& text) {
  const base::UrlParts parts = base::parseUrl(text);
  if (!parts.scheme || !parts.host || parts.host->empty()) {
    return std::nullopt;
  }
  Origin origin{lowered(*parts.scheme), lowered(*parts.host), 0};
  origin.port = parts.port.value_or(defaultPort(origin.scheme));
  return origin;
}

bool isLocalWidgetFile(const std::string& url, const base::AppContainer* container) {
  if (container == nullptr) {
    return true;
  }
  const base::UrlParts parts = base::parseUrl(url);
  // The container is asked about the decoded path, so "/a%20b" is looked up as "/a b". Decoding
  // that leaves invalid UTF-8 counts as not local.
  const auto path = BUtility::unescapePercent(parts.path);
  return path && !path->empty() && container->admit(*path, base::PathAccess::Read).has_value();
}

}  // namespace

BridgeRight bridgeRight(const platform::FrameIdentity& frame, const WWidget* widget,
                        const base::AppContainer* container) {
  const base::UrlParts parts = base::parseUrl(frame.url);
  const std::string scheme = lowered(parts.scheme.value_or(""));
  // File addresses are settled here: one the container does not admit is refused without
  // consulting the access list.
  if (scheme == "file") {
    return isLocalWidgetFile(frame.url, container) ? BridgeRight::WidgetPage : BridgeRight::Refused;
  }
  // The engine's own empty page. A frame's about:blank belongs to whoever
  // made it and is judged by its origin below.
  if (frame.mainFrame && frame.url == "about:blank") {
    return BridgeRight::WidgetPage;
  }
  if (widget != nullptr && originListed(widget->accessOrigins, frame.origin)) {
    return BridgeRight::ListedOrigin;
  }
  return BridgeRight::Refused;
}

bool originListed(const std::vector<WidgetAccess>& access, const std::string& origin) {
  const auto asked = parseOrigin(origin);
  for (const WidgetAccess& entry : access) {
    // Tested before any parsing result is used, because "*" does not parse as an origin and must
    // also match an opaque "null" one.
    if (entry.origin == "*") {
      return true;
    }
    const auto listed = parseOrigin(entry.origin);
    if (!asked || !listed || asked->scheme != listed->scheme || asked->port != listed->port) {
      continue;
    }
    if (asked->host == listed->host ||
        (entry.subdomains && asked->host.ends_with("." + listed->host))) {
      return true;
    }
  }
  return false;
}

std::string originOfUrl(const std::string& url) {
  const base::UrlParts parts = base::parseUrl(url);
  const std::string scheme = lowered(parts.scheme.value_or(""));
  if (defaultPort(scheme) < 0 || !parts.host || parts.host->empty()) {
    return "null";
  }
  std::string origin = scheme + "://" + lowered(*parts.host);
  if (parts.port && *parts.port != defaultPort(scheme)) {
    origin += ":" + std::to_string(*parts.port);
  }
  return origin;
}

std::string refusedOriginWarning(const std::string& origin, const std::string& what) {
  return "corvane: " + what + " refused for a page of " + origin +
         ", which is not the widget's own; to allow it, add <access origin=\"" +
         (origin == "null" ? std::string("*") : origin) + "\"/> to the widget's config.xml";
}

}  // namespace corvane
