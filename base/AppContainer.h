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
// writable one. A closed folder is never reached, however a path spells it,
// except through the read-only folders that lie inside it (the bundle sits
// in the home's "Library", next to the engine's settings and cookies).
class AppContainer {
 public:
  // A container that admits nothing until folders are added.
  AppContainer() = default;

  // The folders of one engine: the home's "Documents" and "tmp" for
  // reading and writing, the bundle and the main widget for reading; the
  // home's "Library" is closed.
  static AppContainer forEngine(const std::filesystem::path& home,
                                const std::filesystem::path& bundle,
                                const std::filesystem::path& mainWidget);

  void addFolder(const std::filesystem::path& folder, PathAccess access);
  // Keeps pages out of `folder` and everything in it. Names are compared
  // without regard to letter case, so a file system that ignores case
  // cannot be used to spell the folder another way.
  void closeFolder(const std::filesystem::path& folder);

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
  bool isClosed(const std::filesystem::path& normal, const std::filesystem::path& resolved) const;

  std::vector<Folder> folders_;
  std::vector<std::filesystem::path> closed_;
};

// `path` with every symbolic link in it followed, as the system will
// follow them; the part after the first missing component is taken as
// written. Absent for a relative path, or for links that loop.
std::optional<std::filesystem::path> resolveLinks(const std::filesystem::path& path);

}  // namespace corvane::base
