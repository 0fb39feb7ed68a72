/*
 * Splits a URL by peeling pieces off one shrinking view: scheme from the front, fragment and query
 * from the back, then the authority, which leaves the path. The order matters, because each step
 * relies on the delimiters removed before it. Nothing is decoded and no input is rejected; a piece
 * that does not parse is left absent.
 */
#include "base/UrlParts.h"

#include <cctype>
#include <charconv>

namespace corvane::base {

namespace {

bool isSchemeChar(char c) {
  // isalnum is undefined for negative values, hence the cast for bytes above 0x7F.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

UrlParts parseUrl(std::string_view url) {
  UrlParts parts;
  std::string_view rest = url;

  // scheme ":" — the first character must be a letter.
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(rest[0]))) {
    bool valid = true;
    for (size_t i = 0; i < colon; ++i) {
      valid = valid && isSchemeChar(rest[i]);
    }
    if (valid) {
      parts.scheme = std::string(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
  }

  // The fragment goes before the query because it may contain "?": "p#a?b" has the fragment "a?b"
  // and no query.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }

  // Without "//" there is no host, so "data:text/plain" keeps "text/plain" as its path.
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    // User information up to the last "@" is dropped and not reported.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    // A port follows the last ":" unless it sits inside an IPv6 literal.
    size_t portColon = authority.rfind(':');
    size_t bracket = authority.rfind(']');
    if (portColon != std::string_view::npos &&
        (bracket == std::string_view::npos || portColon > bracket)) {
      std::string_view portText = authority.substr(portColon + 1);
      int port = 0;
      auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
      // The whole text must be a number: "h:80x" yields host "h" and no port.
      if (ec == std::errc() && end == portText.data() + portText.size() && !portText.empty()) {
        parts.port = port;
      }
      authority = authority.substr(0, portColon);
    }
    if (!authority.empty()) {
      parts.host = std::string(authority);
    }
  }
  parts.path = std::string(rest);
  return parts;
}

}  // namespace corvane::base
