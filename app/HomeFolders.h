#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/EngineSetup.h"

namespace corvane {

// The folders one run keeps its data in: the application home with
// "Documents", "tmp" and "Library", and a folder for caches the engine may
// lose at any time (WebKit's).
struct RunFolders {
  std::filesystem::path home;
  std::filesystem::path cache;
};

// Where the variables of the XDG base directories point, or their defaults
// below the user's home ($XDG_DATA_HOME, else ~/.local/share;
// $XDG_CACHE_HOME, else ~/.cache). A relative value is no value, as the XDG
// rules say. Empty when no home folder of the user is known.
std::filesystem::path userDataFolder();
std::filesystem::path userCacheFolder();

// The name a widget's own folders take: its app id, when that can name one
// folder (not empty, no "/", no control character, not "." or "..").
std::optional<std::string> folderNameForAppId(const std::optional<std::string>& appId);

// The main widget's folder of a run: the one the command line names, or the
// built bundle's own widget.
std::filesystem::path mainWidgetFolder(const RunOptions& options,
                                       const std::filesystem::path& builtBundle);

// The folders of a run. A home named on the command line holds everything,
// its caches in "Library/Caches", so that a run writes nowhere else.
// Otherwise each main widget has folders of its own, named after its app
// id: $XDG_DATA_HOME/<app id> and $XDG_CACHE_HOME/<app id>, so that two
// widgets never share records, files or cookies. A widget whose app id
// cannot name a folder needs --home, and is told so.
std::variant<RunFolders, SetupError> runFolders(const RunOptions& options,
                                                const std::filesystem::path& builtBundle);

}  // namespace corvane
