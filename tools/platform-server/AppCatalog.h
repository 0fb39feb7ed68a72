#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "PlatformReplies.h"

namespace corvane::platformserver {

// One widget archive of the apps folder.
struct CatalogApp {
  std::string appId;  // decimal; the archive's top folder
  std::string name;   // from config.xml; the appId when it names none
  std::string archivePath;
  std::string iconEntry;  // entry of the icon inside the archive; empty without one
  std::uint64_t size = 0;
};

// The widgets offered by the server: a zip per widget in one folder, each
// holding a single top folder named by its appId with the widget's
// config.xml (whose appId must be the same). Archives that do not have
// that form are left out with a line on the error output.
std::vector<CatalogApp> scanApps(const std::string& appsDir);

// One app as the lists and the more-apps page give it.
nlohmann::json appJson(const CatalogApp& app, const std::string& baseUrl);

// The list replies, the archives (ranges are left to the HTTP server) and
// the icons. `baseUrl` is the server's own address, for the download and
// icon addresses in the lists. Absent for paths the catalog does not serve.
std::optional<Reply> answerCatalog(const std::string& appsDir, const std::string& baseUrl,
                                   const std::string& path);

}  // namespace corvane::platformserver
