/*
 * Judges archive entry names as text alone, without touching the file system, and resolves them to
 * path components below a destination.
 */
#include "archive/ZipEntryName.h"

namespace corvane {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// "C:x" counts too, though no separator follows the colon.
bool startsWithDriveLetter(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') {
    return false;
  }
  const char c = name[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

ZipEntryKind zipEntryKind(std::string_view rawName) {
  return !rawName.empty() && isSeparator(rawName.back()) ? ZipEntryKind::Folder
                                                         : ZipEntryKind::File;
}

std::optional<std::vector<std::string>> confinedEntryPath(std::string_view rawName) {
  if (rawName.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  if (!rawName.empty() && isSeparator(rawName.front())) {
    return std::nullopt;
  }
  if (startsWithDriveLetter(rawName)) {
    return std::nullopt;
  }
  std::vector<std::string> components;
  size_t start = 0;
  // `<=` lets an empty name or a trailing separator produce one last empty part, which is dropped.
  while (start <= rawName.size()) {
    size_t end = start;
    while (end < rawName.size() && !isSeparator(rawName[end])) {
      ++end;
    }
    const std::string_view part = rawName.substr(start, end - start);
    if (part == "..") {
      // ".." may only undo a component already taken: "a/../b" gives b, while "a/../../b" is
      // refused, even though later parts might lead back inside.
      if (components.empty()) {
        return std::nullopt;
      }
      components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

}  // namespace corvane
