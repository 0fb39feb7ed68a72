#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "archive/ExtractLimits.h"

namespace corvane {

// True for an appId the app center may use in a file name or a row key: a
// decimal number of at most 18 digits.
bool isDecimalAppId(std::string_view appId);

enum class InstallOutcome {
  Installed,
  BadAppId,        // not a decimal number; nothing was touched
  WrongTopFolder,  // an entry lies outside the folder named by the appId
  Damaged,         // the archive cannot be read or unpacks incompletely
  TooLarge,        // it expands past the limit or the free space
  NotPlaced,       // the unpacked widget could not be moved into place
};

// Installs the widget archive `archive` (a single top folder named by
// `appId`) into `widgetsDir`/`appId`. The archive is unpacked into a hidden
// folder beside it first and moved into place only when complete, so a
// refused or damaged archive leaves the earlier installation (or nothing)
// as it was, and no archive can write into another widget's folder.
InstallOutcome installWidgetArchive(const std::filesystem::path& archive,
                                    const std::filesystem::path& widgetsDir,
                                    const std::string& appId, const ExtractLimits& limits);

}  // namespace corvane
