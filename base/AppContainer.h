#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::base {

// What a caller means to do with a path.
enum class PathAccess { Read, Write };

// The application's container: the folders page script may reach. Every
// path that comes from a page is judged here after its ".." steps and its
// symbolic links are resolved, so neither a climb nor a link can lead out.
// A folder added as read only stays read only even where it lies inside a
// writable one (the bundle is linked from the home's "Library").
class AppContainer {
 public:
  // A container that admits nothing until folders are added.
  AppContainer() = default;

  // The folders of one engine: the home's "Documents", "tmp" and "Library"
  // for reading and writing, the bundle and the main widget for reading.
  static AppContainer forEngine(const std::filesystem::path& home,
                                const std::filesystem::path& bundle,
                                const std::filesystem::path& mainWidget);

  void addFolder(const std::filesystem::path& folder, PathAccess access);

  // The path in its normal form (absolute, without "." and ".." steps, its
  // links kept) when page script may reach it with `access`; absent
  // otherwise. Writing needs a place strictly inside a writable folder: the
  // folders themselves are never removed or replaced.
  std::optional<std::string> admit(std::string_view path, PathAccess access) const;

 private:
  struct Folder {
    std::filesystem::path resolved;
    PathAccess access;
  };
  std::vector<Folder> folders_;
};

// `path` with every symbolic link in it followed, as the system will
// follow them; the part after the first missing component is taken as
// written. Absent for a relative path, or for links that loop.
std::optional<std::filesystem::path> resolveLinks(const std::filesystem::path& path);

}  // namespace corvane::base
