/*
 * Builds the id under which the desktop knows a widget's run and keeps it in a small file in the
 * home's Library folder. For a run, config.xml gives the app id, the app id gives the default home
 * folder, and comparing that folder with the actual home decides whether the id gets a hash
 * element.
 */
#include "app/ApplicationId.h"

#include <cstdio>
#include <functional>

#include "app/EngineSetup.h"
#include "app/HomeFolders.h"
#include "base/AtomicFile.h"
#include "base/DesktopId.h"
#include "widget/WidgetConfig.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRememberedFile = "application-id";

}  // namespace

std::string applicationIdForWidget(const std::string& widgetAppId, const fs::path& home,
                                   bool isDefaultHome) {
  std::string id = base::desktopIdForAppId(widgetAppId);
  if (!isDefaultHome) {
    // The path is made canonical first, so that two spellings of one folder hash alike. The "h"
    // keeps the element from starting with a digit.
    const size_t hash = std::hash<std::string>{}(fs::weakly_canonical(home).string());
    char element[32];
    std::snprintf(element, sizeof element, ".h%016zx", hash);
    id += element;
  }
  return id;
}

std::string applicationIdForRun(const fs::path& widgetFolder, const fs::path& home) {
  std::error_code ec;
  const std::string appId = widgetAppIdOf(widgetFolder);
  const auto folderName = folderNameForAppId(appId);
  // Without a folder name or a user data folder there is no default to compare with, and the run
  // counts as having a separate home.
  const bool isDefault =
      folderName && !userDataFolder().empty() &&
      fs::weakly_canonical(home, ec) == fs::weakly_canonical(userDataFolder() / *folderName, ec);
  return applicationIdForWidget(appId, home, isDefault);
}

void rememberApplicationId(const fs::path& home, const std::string& applicationId) {
  base::writeFileAtomically(home / "Library" / kRememberedFile, applicationId);
}

std::optional<std::string> rememberedApplicationId(const fs::path& home) {
  auto text = base::readWholeFile(home / "Library" / kRememberedFile);
  // An id is a single line, so a file with any line break, even a trailing one, counts as holding
  // none.
  if (!text || text->empty() || text->find_first_of("\r\n") != std::string::npos) {
    return std::nullopt;
  }
  return text;
}

std::string widgetAppIdOf(const fs::path& widgetFolder) {
  const auto config = wgtParameters((widgetFolder / "config.xml").string());
  if (!config || !config->contains("widget")) {
    return {};
  }
  const auto& identity = (*config)["widget"];
  const auto appId = identity.find("appId");
  return appId != identity.end() && appId->is_string() ? appId->get<std::string>() : "";
}

}  // namespace corvane
