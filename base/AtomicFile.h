#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::base {

// Writes `contents` to a temporary file beside `target`, flushes it and
// renames it over `target`. Returns false and leaves `target` untouched on
// any failure.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents);

// Removes what writeFileAtomically leaves behind when the process ends
// between writing its temporary file and renaming it: regular files in
// `folder` (not below it) named "<name>.tmp-XXXXXX". Only to be called while
// nothing else writes in `folder`. Returns how many were removed.
int removeAtomicLeftovers(const std::filesystem::path& folder);

// Reads a whole file; absent when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace corvane::base
