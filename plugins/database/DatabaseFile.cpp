#include "plugins/database/DatabaseFile.h"

#include "base/BUtility.h"

namespace corvane {

std::optional<std::filesystem::path> databaseFilePath(std::string_view name) {
  // The name comes from page script: it may only pick a file inside the
  // folder, never climb out of it or cut the path short at a NUL.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::filesystem::path(BUtility::getDocumentsPath("database")) / name;
}

}  // namespace corvane
