/*
 * Builds the app list from the zip archives in a folder and answers the list, download and icon
 * requests from it. Nothing is cached: each list or lookup reads the folder and its archives
 * again, so a changed folder shows in the next reply. An archive enters the list only when its
 * single top folder is a decimal id and its config.xml names the same id. That id then links the
 * list entry, the download path and the icon path.
 */
#include "AppCatalog.h"

#include <expat.h>
#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace corvane::platformserver {

namespace {

namespace fs = std::filesystem;

// unzFile is itself a pointer type, so the alias below strips the pointer for unique_ptr; the
// archive is then closed on every return path.
struct UnzCloser {
  void operator()(unzFile file) const { unzClose(file); }
};
using Unz = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzCloser>;

constexpr std::uint64_t kMaxSmallEntry = 4 * 1024 * 1024;  // config.xml and icons

// At most 18 digits, so an accepted id would also fit a signed 64-bit integer. Ids stay text,
// though: "007" and "7" are different apps.
bool isDecimal(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An entry whose details can't be read empties the whole list, and readApp then turns the archive
// down.
std::vector<std::string> entryNames(unzFile zip) {
  std::vector<std::string> names;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return {};
    }
    names.emplace_back(name);
  }
  return names;
}

// Reads one entry whole into memory, matching its name case-sensitively. The declared size is
// checked before the entry is opened or memory is set aside, which also keeps the narrowing casts
// below in range.
std::optional<std::string> readEntry(unzFile zip, const std::string& name) {
  if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK)
    return std::nullopt;
  unz_file_info info{};
  if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxSmallEntry || unzOpenCurrentFile(zip) != UNZ_OK) {
    return std::nullopt;
  }
  std::string bytes(info.uncompressed_size, '\0');
  const int read = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
  // minizip reports a checksum mismatch when the entry is closed, so the close result decides
  // whether the bytes count.
  const bool complete = unzCloseCurrentFile(zip) == UNZ_OK;
  if (read != static_cast<int>(bytes.size()) || !complete)
    return std::nullopt;
  return bytes;
}

// What the catalog needs from config.xml: the widget's appId, its name and
// its icon's source.
struct ConfigFacts {
  std::string appId;
  std::string name;
  std::string icon;
  // 1 while inside the root element, 2 inside its direct children.
  int depth = 0;
  bool inName = false;
};

void XMLCALL configStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  auto* facts = static_cast<ConfigFacts*>(data);
  ++facts->depth;
  const std::string name = element;
  // expat passes names and values alternately, ended by a null pointer, hence the step of two.
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    const std::string attribute = attributes[i];
    if (facts->depth == 1 && name == "widget" && attribute == "appId")
      facts->appId = attributes[i + 1];
    // The first icon with a non-empty src wins; later ones are ignored.
    if (facts->depth == 2 && name == "icon" && attribute == "src" && facts->icon.empty()) {
      facts->icon = attributes[i + 1];
    }
  }
  // Any nested element ends the collecting for good: "<name>A<b>B</b>C</name>" gives "A". A later
  // name element is used only while the name is still empty.
  facts->inName = facts->depth == 2 && name == "name" && facts->name.empty();
}

void XMLCALL configEnd(void* data, const XML_Char*) {
  auto* facts = static_cast<ConfigFacts*>(data);
  --facts->depth;
  facts->inName = false;
}

// expat may deliver one text in several pieces without a terminating null, so each piece is
// appended by its length.
void XMLCALL configText(void* data, const XML_Char* text, int length) {
  auto* facts = static_cast<ConfigFacts*>(data);
  if (facts->inName)
    facts->name.append(text, static_cast<std::size_t>(length));
}

// The handlers write into the local facts through the user data pointer. Passing XML_TRUE marks
// the text as complete, so a document cut short is an error.
std::optional<ConfigFacts> readConfig(const std::string& xml) {
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                      &XML_ParserFree);
  ConfigFacts facts;
  XML_SetUserData(parser.get(), &facts);
  XML_SetElementHandler(parser.get(), configStart, configEnd);
  XML_SetCharacterDataHandler(parser.get(), configText);
  if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) ==
      XML_STATUS_ERROR) {
    return std::nullopt;
  }
  return facts;
}

// Sets why only when it returns nothing; scanApps prints it as the reason the archive is left out.
std::optional<CatalogApp> readApp(const fs::path& archive, std::string& why) {
  Unz zip(unzOpen64(archive.c_str()));
  if (!zip) {
    why = "not a zip archive";
    return std::nullopt;
  }
  const std::vector<std::string> names = entryNames(zip.get());
  if (names.empty()) {
    why = "no entries";
    return std::nullopt;
  }
  // "123/config.xml" gives "123"; a name without a slash is taken whole.
  const std::string top = names.front().substr(0, names.front().find('/'));
  if (!isDecimal(top)) {
    why = "its top folder '" + top + "' is not a decimal appId";
    return std::nullopt;
  }
  for (const std::string& name : names) {
    // The slash belongs to the comparison, as otherwise "1234/a" would pass for top folder "123".
    if (!name.starts_with(top + "/")) {
      why = "'" + name + "' is outside the top folder " + top;
      return std::nullopt;
    }
  }
  const std::optional<std::string> xml = readEntry(zip.get(), top + "/config.xml");
  const std::optional<ConfigFacts> facts = xml ? readConfig(*xml) : std::nullopt;
  if (!facts) {
    why = "no readable " + top + "/config.xml";
    return std::nullopt;
  }
  if (facts->appId != top) {
    why = "config.xml names the appId '" + facts->appId + "', the top folder " + top;
    return std::nullopt;
  }
  CatalogApp app;
  app.appId = top;
  app.name = facts->name.empty() ? top : facts->name;
  app.archivePath = archive.string();
  std::error_code ec;
  app.size = fs::file_size(archive, ec);
  // An icon source that is absolute or contains ".." leaves iconEntry empty; the app stays listed,
  // only without an icon.
  if (!facts->icon.empty() && facts->icon.find("..") == std::string::npos &&
      facts->icon.front() != '/') {
    app.iconEntry = top + "/" + facts->icon;
  }
  return app;
}

std::optional<CatalogApp> findApp(const std::string& appsDir, const std::string& appId) {
  // Checking the form first spares opening every archive for a text that can't be an id.
  if (!isDecimal(appId))
    return std::nullopt;
  for (CatalogApp& app : scanApps(appsDir)) {
    if (app.appId == appId)
      return std::move(app);
  }
  return std::nullopt;
}

Reply notFound() {
  return Reply{404, "text/plain; charset=utf-8", "not found\n"};
}

}  // namespace

std::vector<CatalogApp> scanApps(const std::string& appsDir) {
  std::vector<CatalogApp> apps;
  std::error_code ec;
  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(appsDir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".zip") {
      archives.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the same archive win each time two offer one
  // appId.
  std::sort(archives.begin(), archives.end());
  for (const fs::path& archive : archives) {
    std::string why;
    if (auto app = readApp(archive, why)) {
      const bool seen = std::any_of(apps.begin(), apps.end(), [&](const CatalogApp& other) {
        return other.appId == app->appId;
      });
      if (seen) {
        std::cerr << "platform server: " << archive.string() << " left out: appId " << app->appId
                  << " is offered by an earlier archive\n";
        continue;
      }
      apps.push_back(std::move(*app));
    } else {
      std::cerr << "platform server: " << archive.string() << " left out: " << why << "\n";
    }
  }
  return apps;
}

// The size goes out as text, not as a number. Paths are appended with their own leading slash, so
// a baseUrl ending in one would double it.
nlohmann::json appJson(const CatalogApp& app, const std::string& baseUrl) {
  return {{"appId", app.appId},
          {"id", app.appId},
          {"name", app.name},
          {"size", std::to_string(app.size)},
          {"createMethod", "0"},
          {"downloadUrl", baseUrl + "/apps/" + app.appId + ".zip"},
          {"iconLoc",
           app.iconEntry.empty() ? std::string() : baseUrl + "/apps/" + app.appId + "/icon"}};
}

std::optional<Reply> answerCatalog(const std::string& appsDir, const std::string& baseUrl,
                                   const std::string& path) {
  if (path == "/myspace/getAppList.action") {
    nlohmann::json list = nlohmann::json::array();
    if (!appsDir.empty()) {
      for (const CatalogApp& app : scanApps(appsDir)) {
        list.push_back(appJson(app, baseUrl));
      }
    }
    // Text that is not valid UTF-8 gets replacement characters here; by default dump would throw
    // on it.
    return Reply{200, "application/json",
                 nlohmann::json{{"recommendAppList", list}}.dump(
                     -1, ' ', false, nlohmann::json::error_handler_t::replace)};
  }
  if (path == "/myspace/getMyAppList.action") {
    // No user keeps apps on this server yet.
    return Reply{200, "application/json", R"({"myAppList":[]})"};
  }
  const std::string prefix = "/apps/";
  if (!path.starts_with(prefix))
    return std::nullopt;
  // From here on every path gets a reply. "/apps/123.zip" leaves "123.zip" and then "123";
  // "/apps/123/icon" loses its last five characters and also gives "123".
  const std::string rest = path.substr(prefix.size());
  if (rest.ends_with(".zip")) {
    const auto app = findApp(appsDir, rest.substr(0, rest.size() - 4));
    if (!app)
      return notFound();
    std::ifstream in(app->archivePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reached when the archive can't be opened any more, for instance because it was removed after
    // the scan.
    if (!in.good() && !in.eof())
      return Reply{500, "text/plain; charset=utf-8", "unreadable\n"};
    return Reply{200, "application/zip", std::move(bytes)};
  }
  if (rest.ends_with("/icon")) {
    const auto app = findApp(appsDir, rest.substr(0, rest.size() - 5));
    if (!app || app->iconEntry.empty())
      return notFound();
    // The scan closed its own handle, so the archive is opened again to fetch the icon.
    Unz zip(unzOpen64(app->archivePath.c_str()));
    const auto icon = zip ? readEntry(zip.get(), app->iconEntry) : std::nullopt;
    if (!icon)
      return notFound();
    return Reply{200, "image/png", *icon};
  }
  return notFound();
}

}  // namespace corvane::platformserver
