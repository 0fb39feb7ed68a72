// Turns the path arguments of plugin methods into file-system paths.
#include "base/AbsPath.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/BUtility.h"

namespace corvane::base {

namespace {

// Absolute device paths and photo-library references pass through as they
// are.
constexpr std::array<std::string_view, 4> kPassThroughPrefixes = {"/var/mobile", "assets-library",
                                                                  "/private/var/mobile", "/Users"};

constexpr std::string_view kFileScheme = "file://";

bool startsWithAny(std::string_view text, const auto& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

std::string withoutFileScheme(std::string text) {
  if (text.starts_with(kFileScheme)) {
    text.erase(0, kFileScheme.size());
  }
  return text;
}

// The part of a scheme reference that is placed below the scheme's folder.
// Page script is not trusted: a part whose ".." components would climb out
// of the folder is refused. A part that climbs and comes back is returned
// in its normalised form, so that the file system never walks through a
// parent step.
std::optional<std::string> confinedPart(std::string_view part) {
  std::vector<std::string_view> kept;
  bool climbs = false;
  size_t from = 0;
  while (from <= part.size()) {
    size_t slash = part.find('/', from);
    size_t end = slash == std::string_view::npos ? part.size() : slash;
    std::string_view component = part.substr(from, end - from);
    if (component == "..") {
      if (kept.empty()) {
        return std::nullopt;
      }
      kept.pop_back();
      climbs = true;
    } else if (!component.empty() && component != ".") {
      kept.push_back(component);
    }
    if (slash == std::string_view::npos) {
      break;
    }
    from = slash + 1;
  }
  if (!climbs) {
    return std::string(part);
  }
  std::string normalised;
  for (std::string_view component : kept) {
    if (!normalised.empty()) {
      normalised += '/';
    }
    normalised += component;
  }
  return normalised;
}

std::optional<std::string> inFolder(const std::string& folder, std::string_view part) {
  // Without a folder the part would land at the root of the file system.
  if (folder.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> confined = confinedPart(part);
  if (!confined) {
    return std::nullopt;
  }
  return folder + "/" + *confined;
}

}  // namespace

std::optional<std::string> resolveAbsPath(const std::string& path, const std::string& currentUrl,
                                          const WidgetPlaceLookup& widget) {
  std::optional<std::string> text = BUtility::unescapePercent(path);
  // The system would cut the path at a NUL, after every check here has
  // looked at the whole of it.
  if (!text || text->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  if (text->starts_with(kFileScheme)) {
    return withoutFileScheme(std::move(*text));
  }
  if (startsWithAny(*text, kPassThroughPrefixes)) {
    return text;
  }

  // A view that has not loaded a page yet has nothing to resolve against.
  std::optional<std::string> base;
  if (!currentUrl.empty()) {
    base = currentUrl;
  }
  std::optional<std::string> resolved = BUtility::makeUrl(base, text);
  if (!resolved) {
    return std::nullopt;
  }
  const std::string_view url = *resolved;

  const bool documentsKnown = !BUtility::getDocumentsPath("").empty();
  if (url.starts_with("box://")) {
    if (!documentsKnown) {
      return std::nullopt;
    }
    const std::string box = BUtility::getDocumentsPath("box");
    std::optional<std::string> file = inFolder(box, url.substr(6));
    if (file) {
      std::error_code ignored;
      std::filesystem::create_directories(box, ignored);
    }
    return file;
  }
  if (url.starts_with("wgts://")) {
    if (!documentsKnown) {
      return std::nullopt;
    }
    return inFolder(BUtility::getDocumentsPath("widgets"), url.substr(7));
  }
  if (url.starts_with("wgt://") || url.starts_with("res://")) {
    std::optional<WidgetPlace> place = widget ? widget() : std::nullopt;
    if (!place) {
      return std::nullopt;
    }
    if (url.starts_with("wgt://")) {
      return inFolder(place->dataFolder, url.substr(6));
    }
    const std::string resources =
        place->isMainWidget ? BUtility::getResPath("widget/wgtRes") : place->dataFolder + "/wgtRes";
    return inFolder(resources, url.substr(6));
  }
  return withoutFileScheme(std::move(*resolved));
}

}  // namespace corvane::base
