#pragma once

#include <string>
#include <string_view>

namespace corvane::filemgr {

// What the explorer shows for an entry, by the kind of file it is.
enum class FileKind {
  kFolder = 0,
  kPhoto = 1,
  kMusic = 2,
  kVideo = 3,
  kZip = 4,
  kDocument = 5,
  kUnknown = 6,
};

// The kind of a file by its name's extension, in any letter case.
FileKind fileKindForName(std::string_view name);
// The bundle image for a file row.
std::string fileIconForName(std::string_view name);
// The bundle image for a folder row; an empty folder has its own.
std::string folderIcon(bool isEmpty);

}  // namespace corvane::filemgr
