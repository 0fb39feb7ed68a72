/*
 * Turns the lines of a response head into a status, lengths and redirect facts. Each line is
 * trimmed and then classified as status line, empty line, field or other. Field values gather
 * until the next status line resets the whole object, so after a redirect the getters describe the
 * latest head alone.
 */
#include "net/HeaderLine.h"

#include <cctype>
#include <charconv>

namespace corvane::net {

namespace {

std::string_view trim(std::string_view text) {
  // The cast matters: isspace is undefined for a negative char.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

// A whole non-negative decimal number, nothing else.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "12a" is caught by the end check; "-5" parses and
  // needs the sign check.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ResponseLine::Step ResponseLine::feed(std::string_view line) {
  line = trim(line);
  if (line.starts_with("HTTP/")) {
    *this = ResponseLine();
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      // In "HTTP/1.1 404 Not Found" the space is at 8, giving "404". An unreadable code becomes 0,
      // which keeps complete_ false at the empty line.
      std::string_view code = line.substr(space + 1, 3);
      status_ = static_cast<long>(wholeNumber(code).value_or(0));
    }
    return Step::StatusLine;
  }
  if (line.empty()) {
    complete_ = status_ != 0;
    return Step::End;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    return Step::Other;
  }
  lastName_.clear();
  for (char c : trim(line.substr(0, colon))) {
    lastName_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::string_view value = trim(line.substr(colon + 1));
  lastValue_ = std::string(value);
  if (lastName_ == "content-length") {
    contentLength_ = wholeNumber(value);
  } else if (lastName_ == "content-range") {
    readContentRange(value);
  } else if (lastName_ == "location") {
    hasLocation_ = !value.empty();
  }
  return Step::HeaderField;
}

void ResponseLine::readContentRange(std::string_view value) {
  // Cleared first so that a malformed repeat leaves no stale range.
  rangeStart_.reset();
  rangeTotal_.reset();
  if (!value.starts_with("bytes ")) {
    return;
  }
  value = trim(value.substr(6));
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) {
    return;
  }
  rangeTotal_ = wholeNumber(value.substr(slash + 1));
  const std::string_view span = value.substr(0, slash);
  const size_t dash = span.find('-');
  if (dash != std::string_view::npos) {
    rangeStart_ = wholeNumber(span.substr(0, dash));
  }
}

}  // namespace corvane::net
