#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/CommandLine.h"
#include "archive/ExtractLimits.h"

namespace corvane {

// The folders and build settings one run of the engine uses.
struct EngineSetup {
  std::filesystem::path home;    // "Documents", "tmp", "Library"
  std::filesystem::path bundle;  // the resource folder this run reads
  std::string engineVersion;
  std::string fileKey;
  std::string devMode = "NO";
  // The most an unpacked archive may expand to, in MiB.
  std::uint64_t unzipLimitMb = kDefaultUnzipLimitMb;
  std::string applicationId;  // one running engine per widget and home folder
};

struct SetupError {
  std::string message;
};

// The default home folder: $XDG_DATA_HOME/corvane, else ~/.local/share/corvane.
std::filesystem::path defaultHomeFolder();

// Checks the folders the command line names, before anything starts.
std::optional<SetupError> checkRunOptions(const RunOptions& options);

// Checks the command line's folders and prepares the run: the home folder
// with its subfolders, and the bundle this run reads, which is the built
// bundle with its "widget" folder replaced by `options.widgetDir` when given.
std::variant<EngineSetup, SetupError> prepareEngine(const RunOptions& options,
                                                    const std::filesystem::path& builtBundle);

}  // namespace corvane
