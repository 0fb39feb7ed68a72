/*
 * Picks one reply for an advertisement request, keeping no state between calls. A path under
 * "/ads/" becomes a file name looked up in the configured folder. The page request is first
 * checked for its parameters and digest, then falls back from the widget's own page to index.html
 * and last to a page built in memory. Both routes read the folder through one lookup that accepts
 * plain file names only.
 */
#include "AdvertisementPages.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/MarkupText.h"
#include "base/Md5Hex.h"

namespace corvane::platformserver {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHtml = "text/html; charset=utf-8";

Reply text(unsigned status, const std::string& body) {
  return Reply{status, "text/plain; charset=utf-8", body + "\n"};
}

// A missing parameter reads as empty, so callers treat "absent" and "given without a value" alike.
std::string value(const Query& query, const char* name) {
  const auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

// Names that stay one plain file name: no separators, no "..".
bool isPlainName(const std::string& name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden files; with separators refused
  // below, a name can't leave the folder.
  if (name.empty() || name.front() == '.')
    return false;
  for (const char c : name) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain)
      return false;
  }
  return true;
}

std::string contentTypeOf(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html" || ext == ".htm")
    return kHtml;
  if (ext == ".png")
    return "image/png";
  if (ext == ".jpg" || ext == ".jpeg")
    return "image/jpeg";
  if (ext == ".gif")
    return "image/gif";
  if (ext == ".svg")
    return "image/svg+xml";
  if (ext == ".css")
    return "text/css; charset=utf-8";
  if (ext == ".js")
    return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

// A regular file of the folder, read whole; absent when there is none.
std::optional<Reply> folderFile(const std::string& folder, const std::string& name) {
  if (folder.empty() || !isPlainName(name))
    return std::nullopt;
  const fs::path file = fs::path(folder) / name;
  // With the error code a failed lookup counts as "no file" instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  return Reply{200, contentTypeOf(file),
               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// A strip in one strong colour, so that a picture of the screen shows
// where it is.
std::string builtInPage(const std::string& appId, const std::string& type) {
  // Both values come from the request, so they pass through markupText before entering the
  // attribute and the text.
  return R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>广告</title>
<style>html,body{margin:0;height:100%;overflow:hidden}
body{background:#f28c28;color:#ffffff;font:bold 16px sans-serif;display:flex;
align-items:center;justify-content:center}</style>
</head><body><div id="ad" data-type=")HTML" +
         markupText(type) + R"HTML(">广告 · )HTML" + markupText(appId) + R"HTML(</div></body></html>
)HTML";
}

}  // namespace

std::optional<Reply> answerAdvertisement(const AdvertisementSettings& settings,
                                         const std::string& path, const Query& query) {
  if (path.starts_with("/ads/")) {
    // Five is the length of "/ads/": "/ads/banner.png" looks up "banner.png", while "/ads/a/b.png"
    // keeps a slash and ends in the 404.
    if (auto file = folderFile(settings.folder, path.substr(5)))
      return file;
    return text(404, "no such advertisement file");
  }
  if (path != "/mobile/adver.wg")
    return std::nullopt;
  const std::string appId = value(query, "appid");
  if (appId.empty() || value(query, "md5").empty())
    return text(400, "appid and md5 are needed");
  if (!settings.digestText.empty() &&
      value(query, "md5") != base::md5Hex(appId + settings.digestText)) {
    return text(403, "the md5 does not match the appid");
  }
  // An appid that makes no plain file name, such as "a/b", finds nothing here and falls through to
  // index.html.
  if (auto page = folderFile(settings.folder, appId + ".html"))
    return page;
  if (auto page = folderFile(settings.folder, "index.html"))
    return page;
  return Reply{200, kHtml, builtInPage(appId, value(query, "type"))};
}

}  // namespace corvane::platformserver
