/*
 * Reads a widget's configuration file into a dictionary and turns such a dictionary into a widget
 * record. The two steps are separate calls, so a caller can add entries such as "widgetPath" in
 * between; the start page and icon are joined to that entry. The small entry readers treat a
 * missing key and a value of the wrong type alike, as absent, and the record builder then picks
 * the fallback for each field.
 */
#include "widget/WidgetConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/AtomicFile.h"

namespace corvane {

namespace {

std::optional<std::string> textEntry(const ConfigDict& dictionary, const char* key) {
  if (!dictionary.is_object()) {
    return std::nullopt;
  }
  const auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// The entry under `map` may be plain text instead of an object; textEntry then answers absent,
// which lets "author" take either shape.
std::optional<std::string> nestedTextEntry(const ConfigDict& dictionary, const char* map,
                                           const char* key) {
  if (!dictionary.is_object()) {
    return std::nullopt;
  }
  const auto found = dictionary.find(map);
  return found == dictionary.end() ? std::nullopt : textEntry(*found, key);
}

// Joins like the record's own path arithmetic always has: an absent part
// shows as "(null)", which leaves such a widget without a loadable page
// instead of pointing at its folder.
std::string joinPath(const std::optional<std::string>& folder,
                     const std::optional<std::string>& name) {
  return folder.value_or("(null)") + "/" + name.value_or("(null)");
}

// Numbers and texts differ at the edges: the number 3000000000 counts as absent, while the text
// "3000000000" is clamped to 2147483647, and a text without digits gives 0, not absent.
std::optional<int> integerEntry(const ConfigDict& dictionary, const char* key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return std::nullopt;
  }
  if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  if (found->is_string()) {
    return integerValueOfText(found->get<std::string>());
  }
  return std::nullopt;
}

}  // namespace

int integerValueOfText(const std::string& text) {
  std::size_t index = 0;
  while (index < text.size() && std::isspace(static_cast<unsigned char>(text[index])) != 0) {
    ++index;
  }
  bool negative = false;
  if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
    negative = text[index] == '-';
    ++index;
  }
  // One more than the largest int, so that "-2147483648" keeps its exact value; a positive number
  // that reaches this limit is lowered by the check after the loop.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; index < text.size() && std::isdigit(static_cast<unsigned char>(text[index])) != 0;
       ++index) {
    // Capping at every digit keeps the product far inside 64 bits however long the digit run is.
    magnitude = std::min(kLimit, magnitude * 10 + (text[index] - '0'));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

std::optional<ConfigDict> wgtParameters(const std::string& path) {
  // With an error code the check reports failure as "not a regular file" instead of throwing; a
  // folder at `path` is absent too.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  const auto content = base::readWholeFile(path);
  if (!content) {
    return std::nullopt;
  }
  AllConfigParser parser;
  return parser.parseData(*content);
}

WidgetPtr dictToWgt(const ConfigDict& d, const std::optional<std::string>& deviceIdentifier) {
  auto widget = std::make_shared<WWidget>();
  if (!d.is_object()) {
    widget->imei = deviceIdentifier;
    return widget;
  }
  // Assigned only when present, so a missing entry leaves what the new record starts with.
  if (auto value = textEntry(d, "widgetId")) {
    widget->widgetId = std::move(value);
  }
  if (auto value = textEntry(d, "corvaneId")) {
    widget->corvaneId = std::move(value);
  }
  widget->appId = nestedTextEntry(d, "widget", "appId");
  widget->ver = nestedTextEntry(d, "widget", "version");
  widget->channelCode = nestedTextEntry(d, "widget", "channelCode");
  widget->imei = deviceIdentifier;
  widget->widgetName = textEntry(d, "name");
  widget->widgetPath = textEntry(d, "widgetPath");

  // "#" stands for the default page: with "widgetPath" "apps/7" it gives "apps/7/index.html",
  // while a missing "src" gives "apps/7/(null)". The path must already be set on the record here.
  const auto contentSource = nestedTextEntry(d, "content", "src");
  if (contentSource && contentSource->starts_with("http://")) {
    widget->indexUrl = contentSource;
  } else {
    widget->indexUrl =
        joinPath(widget->widgetPath,
                 contentSource == "#" ? std::optional<std::string>("index.html") : contentSource);
  }
  // A widget without an icon has none, rather than a path to a file named
  // "(null)" that pages would be told about.
  if (const auto icon = nestedTextEntry(d, "icon", "src")) {
    widget->iconPath = joinPath(widget->widgetPath, icon);
  }

  // Only the exact text "true" turns this on; an absent entry compares unequal and gives 0.
  widget->obfuscation = textEntry(d, "obfuscation") == "true" ? 1 : 0;
  if (const auto type = integerEntry(d, "wgtType")) {
    widget->wgtType = *type;
  }
  widget->logServerIp = textEntry(d, "logServerIp");
  widget->updateUrl = textEntry(d, "updateUrl");
  // The default is the other way round here: anything but the text "false" leaves the entry shown.
  widget->showMySpace = textEntry(d, "showMySpace") == "false" ? 0 : kShowMySpaceEntry;
  widget->description = textEntry(d, "description");
  // An "author" without a start tag of its own leaves plain text behind.
  widget->author =
      textEntry(d, "author") ? textEntry(d, "author") : nestedTextEntry(d, "author", "name");
  widget->email = nestedTextEntry(d, "author", "email");
  widget->license = nestedTextEntry(d, "license", "href");
  // A missing entry means 1, but a text without digits, such as "abc", still gives 0.
  widget->orientation = integerEntry(d, "orientation").value_or(1);
  widget->preload = textEntry(d, "preload") == "true" ? 1 : 0;
  // Elements without a non-empty "origin" are dropped, and subdomains are covered only on the text
  // "true".
  if (const auto access = d.find("access"); access != d.end() && access->is_array()) {
    for (const auto& element : *access) {
      const auto origin = textEntry(element, "origin");
      if (origin && !origin->empty()) {
        widget->accessOrigins.push_back(
            WidgetAccess{*origin, textEntry(element, "subdomains") == "true"});
      }
    }
  }
  return widget;
}

}  // namespace corvane
