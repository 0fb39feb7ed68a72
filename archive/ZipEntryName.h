#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What an archive entry's name says it is.
enum class ZipEntryKind { File, Folder };

// Names written with "\" (archives made on Windows) mean the same as "/".
ZipEntryKind zipEntryKind(std::string_view rawName);

// The path components below the destination folder that an entry name
// stands for, with "." and empty components dropped and ".." applied.
// Absent when the name would reach outside the destination: an absolute
// name, a drive letter, ".." climbing above the destination, or an embedded
// NUL (which would cut the name short when handed to the system). An empty
// list means the destination folder itself.
std::optional<std::vector<std::string>> confinedEntryPath(std::string_view rawName);

}  // namespace corvane
