/*
 * Decides where a run keeps its data and its caches. A home named on the command line settles both
 * at once; otherwise runFolders reads the main widget's app id, checks that it can serve as a
 * folder name and appends it to the user's XDG data and cache folders. The code only computes
 * paths and creates none of them.
 */
#include "app/HomeFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "widget/WidgetConfig.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// A HOME that is unset, empty or relative gives way to the home in the user database. An empty
// path means that neither source had an absolute one.
fs::path userHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return home;
  }
  if (const passwd* entry = ::getpwuid(::getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return {};
}

// Testing the first character for "/" rejects empty and relative values in one step.
fs::path baseFolder(const char* variable, const fs::path& belowHome) {
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
    return value;
  }
  const fs::path home = userHome();
  // Appending to an empty path would give a relative ".cache" and put the data in whatever the
  // working directory happens to be.
  return home.empty() ? fs::path() : home / belowHome;
}

// Absent when config.xml gives no parameters or they hold no app id; runFolders treats both alike.
std::optional<std::string> mainWidgetAppId(const fs::path& widgetFolder) {
  const auto config = wgtParameters((widgetFolder / "config.xml").string());
  if (!config) {
    return std::nullopt;
  }
  return dictToWgt(*config, std::nullopt)->appId;
}

}  // namespace

fs::path userDataFolder() {
  return baseFolder("XDG_DATA_HOME", fs::path(".local") / "share");
}

fs::path userCacheFolder() {
  return baseFolder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> folderNameForAppId(const std::optional<std::string>& appId) {
  // "." would name the shared data folder itself and ".." its parent, so widgets would no longer
  // be kept apart.
  if (!appId || appId->empty() || *appId == "." || *appId == "..") {
    return std::nullopt;
  }
  const bool plain = std::ranges::none_of(*appId, [](char c) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would count as control
    // characters. As unsigned, the two bytes of "é", 0xC3 and 0xA9, pass.
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || byte < 0x20 || byte == 0x7f;
  });
  if (!plain) {
    return std::nullopt;
  }
  return appId;
}

fs::path mainWidgetFolder(const RunOptions& options, const fs::path& builtBundle) {
  std::error_code ec;
  return options.widgetDir ? fs::absolute(*options.widgetDir, ec) : builtBundle / "widget";
}

std::variant<RunFolders, SetupError> runFolders(const RunOptions& options,
                                                const fs::path& builtBundle) {
  std::error_code ec;
  // The app id is not looked at on this path, so a widget without a usable one can still run with
  // --home.
  if (options.homeDir) {
    const fs::path home = fs::absolute(*options.homeDir, ec);
    return RunFolders{.home = home, .cache = home / "Library" / "Caches"};
  }
  const fs::path widget = mainWidgetFolder(options, builtBundle);
  const std::optional<std::string> appId = mainWidgetAppId(widget);
  const std::optional<std::string> name = folderNameForAppId(appId);
  const std::string config = (widget / "config.xml").string();
  // A missing id and an unusable one get different messages. This test comes first, so the next
  // one can quote the id.
  if (!appId || appId->empty()) {
    return SetupError{config +
                      " gives no app id (<widget appId=\"…\">), which names the "
                      "widget's home folder: add one, or name a home folder with --home DIR"};
  }
  if (!name) {
    return SetupError{"the app id \"" + *appId + "\" of " + config +
                      " cannot name the widget's home folder (no \"/\", no control "
                      "characters, not \".\" or \"..\"): change it, or name a home folder with "
                      "--home DIR"};
  }
  const fs::path data = userDataFolder();
  const fs::path cache = userCacheFolder();
  // Both folders are needed: with no user home known, setting only one of the two XDG variables
  // still ends here.
  if (data.empty() || cache.empty()) {
    return SetupError{
        "no folder for the widget's data: set HOME or XDG_DATA_HOME and XDG_CACHE_HOME, or name a "
        "home folder with --home DIR"};
  }
  // With no XDG variables set, the app id "demo" gives ~/.local/share/demo and ~/.cache/demo.
  return RunFolders{.home = data / *name, .cache = cache / *name};
}

}  // namespace corvane
