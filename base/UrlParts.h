#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::base {

// The pieces of a URL as the generic syntax splits them, without decoding
// anything. Absent pieces are absent, not empty: "zod://a.b/" has an empty
// path-less query only when a "?" is present.
struct UrlParts {
  std::optional<std::string> scheme;
  std::optional<std::string> host;  // letter case unchanged
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query;     // after "?", still escaped
  std::optional<std::string> fragment;  // after "#"
};

UrlParts parseUrl(std::string_view url);

}  // namespace corvane::base
