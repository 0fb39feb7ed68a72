// Resolution of page-relative references and rebuilding of URLs from their
// parts.
#include <array>

#include "base/BUtility.h"
#include "base/UrlParts.h"

namespace corvane {

namespace {

// References with these prefixes already say where they point; the page
// they come from does not matter.
constexpr std::array<std::string_view, 7> kSelfContainedPrefixes = {
    "http://", "https://", "wgts://", "wgt://", "res://", "data:", "box://"};

// Addresses are never cut into their first seven characters, which is
// where "http://" and "file://" end.
constexpr size_t kProtectedLength = 7;

bool isSelfContained(std::string_view reference) {
  for (std::string_view prefix : kSelfContainedPrefixes) {
    if (reference.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

// Everything before the third "/", i.e. "http://host[:port]".
std::string schemeAndHost(const std::string& base) {
  size_t slash = std::string::npos;
  size_t from = 0;
  for (int found = 0; found < 3; ++found) {
    slash = base.find('/', from);
    if (slash == std::string::npos) {
      return base;
    }
    from = slash + 1;
  }
  return base.substr(0, slash);
}

// True when the last "/" of `base` is the end of its "://", i.e. the
// address names a host but no file. Cutting it there would turn the host
// into part of the scheme separator and let the reference pick the host.
bool endsInAuthority(const std::string& base) {
  size_t last = base.rfind('/');
  return last != std::string::npos && last >= 2 && base.compare(last - 2, 3, "://") == 0;
}

}  // namespace

std::optional<std::string> BUtility::makeUrl(const std::optional<std::string>& base,
                                             const std::optional<std::string>& relative) {
  if (!base || !relative) {
    return std::nullopt;
  }
  if (isSelfContained(*relative)) {
    return *relative;
  }
  if (relative->starts_with("/") && base->starts_with("http://")) {
    return schemeAndHost(*base) + *relative;
  }

  // Any "../" counts as one step up, wherever it stands in the reference.
  std::string rest = *relative;
  int parentSteps = 0;
  for (size_t at = rest.find("../"); at != std::string::npos; at = rest.find("../")) {
    rest.erase(0, at + 3);
    ++parentSteps;
  }

  std::string folder = *base;
  if (!endsInAuthority(folder)) {
    for (int cut = 0; cut <= parentSteps; ++cut) {
      size_t last = folder.rfind('/');
      if (last == std::string::npos) {
        break;
      }
      folder.erase(last);
      size_t remaining = folder.rfind('/');
      if (remaining == std::string::npos || remaining < kProtectedLength) {
        break;
      }
    }
  }
  return folder + "/" + rest;
}

std::string BUtility::makeSpecUrl(const std::string& url) {
  base::UrlParts parts = base::parseUrl(url);
  if (!parts.scheme) {
    // Without a scheme there is nothing to rebuild from.
    return url;
  }
  std::string out = *parts.scheme + "://";
  if (*parts.scheme != "file") {
    out += parts.host.value_or(std::string());
  }
  if (parts.port) {
    out += ":" + std::to_string(*parts.port);
  }
  out += parts.path;
  return out;
}

}  // namespace corvane
