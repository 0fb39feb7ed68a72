#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvane {

// The file of the page database `name`: the file of exactly that name in
// the documents folder's "database" folder. Absent for a name that would
// leave that folder or name something else (empty, ".", "..", a "/" or a
// NUL byte).
std::optional<std::filesystem::path> databaseFilePath(std::string_view name);

}  // namespace corvane
