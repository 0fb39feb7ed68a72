/*
 * Checks a widget archive, unpacks it in a staging folder and swaps it in for the installed
 * widget. The order matters: the id is checked before paths are built from it, the entry names
 * before anything is unpacked, and the old widget moves aside only once the new one is fully
 * unpacked.
 */
#include "appcenter/WidgetInstall.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "archive/MinizipHandles.h"
#include "archive/ZipExtractor.h"

namespace corvane {

namespace fs = std::filesystem;

// Digits alone rule out separators, dots and signs, and 18 of them fit a signed 64-bit integer.
bool isDecimalAppId(std::string_view appId) {
  return !appId.empty() && appId.size() <= 18 &&
         std::all_of(appId.begin(), appId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// Whether every entry of the archive lies in the folder `top`; absent when
// the archive cannot be read.
std::optional<bool> allEntriesUnder(const fs::path& archive, const std::string& top) {
  UnzFilePtr zip(unzOpen64(archive.c_str()));
  if (!zip)
    return std::nullopt;
  bool any = false;
  int status = unzGoToFirstFile(zip.get());
  for (; status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    char name[4096];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      return std::nullopt;
    }
    const std::string entry = name;
    // "a/../b" would leave the folder once resolved: no part may be "..".
    if (!entry.starts_with(top + "/") || entry.find('\\') != std::string::npos ||
        std::ranges::any_of(fs::path(entry), [](const fs::path& part) { return part == ".."; })) {
      return false;
    }
    any = true;
  }
  // The loop also stops on a read error; only the end of the list shows that every entry was
  // checked.
  if (status != UNZ_END_OF_LIST_OF_FILE)
    return std::nullopt;
  return any;
}

void removeQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace

InstallOutcome installWidgetArchive(const fs::path& archive, const fs::path& widgetsDir,
                                    const std::string& appId, const ExtractLimits& limits) {
  if (!isDecimalAppId(appId))
    return InstallOutcome::BadAppId;
  const std::optional<bool> confined = allEntriesUnder(archive, appId);
  if (!confined)
    return InstallOutcome::Damaged;
  if (!*confined)
    return InstallOutcome::WrongTopFolder;

  std::error_code ec;
  fs::create_directories(widgetsDir, ec);
  // Staging lies inside widgetsDir, so the later move is a rename within one folder tree, not a
  // copy. Leftovers of an interrupted run are cleared first, or they would mix with the new files.
  const fs::path staging = widgetsDir / (".install-" + appId);
  removeQuietly(staging);
  const ExtractReport report = ZipExtractor::extract(archive, staging, limits);
  // A skipped entry counts as failure, since the widget would lack a file.
  if (!report.succeeded() || report.entriesSkipped != 0) {
    removeQuietly(staging);
    return report.outcome == ExtractOutcome::TooLarge ? InstallOutcome::TooLarge
                                                      : InstallOutcome::Damaged;
  }
  const fs::path target = widgetsDir / appId;
  const fs::path previous = widgetsDir / (".previous-" + appId);
  removeQuietly(previous);
  if (fs::exists(target, ec)) {
    // A rename cannot replace a folder that has content, so the old widget must leave the name
    // first.
    fs::rename(target, previous, ec);
    if (ec) {
      removeQuietly(staging);
      return InstallOutcome::NotPlaced;
    }
  }
  // The archive brings its own top folder, so the widget lies one level down in staging.
  fs::rename(staging / appId, target, ec);
  if (ec) {
    // The earlier installation goes back where it was.
    if (fs::exists(previous))
      fs::rename(previous, target, ec);
    removeQuietly(staging);
    return InstallOutcome::NotPlaced;
  }
  removeQuietly(previous);
  removeQuietly(staging);
  return InstallOutcome::Installed;
}

}  // namespace corvane
