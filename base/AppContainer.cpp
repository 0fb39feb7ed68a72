#include "base/AppContainer.h"

#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <system_error>

namespace corvane::base {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

bool isWithin(const fs::path& path, const fs::path& folder) {
  const std::string& inner = path.native();
  const std::string& outer = folder.native();
  if (!inner.starts_with(outer)) {
    return false;
  }
  return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

bool isWithinIgnoringCase(const fs::path& path, const fs::path& folder) {
  return isWithin(fs::path(lowerAscii(path.native())), fs::path(lowerAscii(folder.native())));
}

bool isStrictlyWithin(const fs::path& path, const fs::path& folder) {
  return path.native().size() > folder.native().size() && isWithin(path, folder);
}

fs::path withoutTrailingSlash(fs::path path) {
  if (path.native().size() > 1 && path.native().back() == '/') {
    return path.parent_path();
  }
  return path;
}

void pushFront(std::deque<std::string>& pending, const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) {
    parts.push_back(part.string());
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

}  // namespace

std::optional<fs::path> resolveLinks(const fs::path& path) {
  if (!path.is_absolute()) {
    return std::nullopt;
  }
  std::deque<std::string> pending;
  pushFront(pending, path);
  fs::path resolved = "/";
  int links = 0;
  // Once a component is missing nothing below it can exist either.
  bool exists = true;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    fs::path next = resolved / part;
    struct stat info {};
    if (exists && ::lstat(next.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) {
        if (++links > kMaxLinks) {
          return std::nullopt;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(next, error);
        if (error) {
          return std::nullopt;
        }
        // A dangling link is followed too: writing through it would create
        // its target.
        if (target.is_absolute()) {
          resolved = "/";
        }
        pushFront(pending, target);
        continue;
      }
    } else if (exists) {
      exists = false;
    }
    resolved = std::move(next);
  }
  return resolved;
}

AppContainer AppContainer::forEngine(const fs::path& home, const fs::path& bundle,
                                     const fs::path& mainWidget) {
  AppContainer container;
  for (const char* folder : {"Documents", "tmp"}) {
    container.addFolder(home / folder, PathAccess::Write);
  }
  // The engine's settings, cookie store and web data live here.
  container.closeFolder(home / "Library");
  container.addFolder(bundle, PathAccess::Read);
  container.addFolder(mainWidget, PathAccess::Read);
  return container;
}

void AppContainer::addFolder(const fs::path& folder, PathAccess access) {
  const fs::path normal = withoutTrailingSlash(folder.lexically_normal());
  if (!normal.is_absolute()) {
    return;
  }
  // A folder reached through a link is known both where the link stands and
  // where it leads: pages may name it either way.
  folders_.push_back({normal, access});
  if (std::optional<fs::path> resolved = resolveLinks(normal); resolved && *resolved != normal) {
    folders_.push_back({*resolved, access});
  }
}

void AppContainer::closeFolder(const fs::path& folder) {
  const fs::path normal = withoutTrailingSlash(folder.lexically_normal());
  if (!normal.is_absolute()) {
    return;
  }
  closed_.push_back(normal);
  if (std::optional<fs::path> resolved = resolveLinks(normal); resolved && *resolved != normal) {
    closed_.push_back(*resolved);
  }
}

bool AppContainer::isClosed(const fs::path& normal, const fs::path& resolved) const {
  // Inside a closed folder only the read-only folders' own contents are
  // open, named exactly as they were added or where their links lead.
  bool normalInReadOnly = false;
  bool resolvedInReadOnly = false;
  for (const Folder& folder : folders_) {
    if (folder.access == PathAccess::Read) {
      normalInReadOnly = normalInReadOnly || isWithin(normal, folder.resolved);
      resolvedInReadOnly = resolvedInReadOnly || isWithin(resolved, folder.resolved);
    }
  }
  for (const fs::path& closed : closed_) {
    if ((isWithinIgnoringCase(normal, closed) && !normalInReadOnly) ||
        (isWithinIgnoringCase(resolved, closed) && !resolvedInReadOnly)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> AppContainer::admit(std::string_view path, PathAccess access) const {
  // The system cuts a path at its first NUL; a path holding one is never
  // what it looks like.
  if (path.empty() || path.find('\0') != std::string_view::npos || path.front() != '/') {
    return std::nullopt;
  }
  const fs::path normal = withoutTrailingSlash(fs::path(path).lexically_normal());
  const std::optional<fs::path> resolved = resolveLinks(normal);
  if (!resolved) {
    return std::nullopt;
  }
  // What may be read or written is decided where the links lead. A path
  // that names a read-only folder is never written, even where that folder
  // lies inside a writable one or leads into it.
  bool readable = false;
  bool writable = false;
  bool readOnly = false;
  for (const Folder& folder : folders_) {
    const bool inside = isWithin(*resolved, folder.resolved);
    if (folder.access == PathAccess::Read) {
      readable = readable || inside;
      readOnly = readOnly || inside || isWithin(normal, folder.resolved);
    } else if (inside) {
      readable = true;
      writable = writable || isStrictlyWithin(*resolved, folder.resolved);
    }
  }
  const bool admitted = access == PathAccess::Write ? writable && !readOnly : readable;
  if (!admitted || isClosed(normal, *resolved)) {
    return std::nullopt;
  }
  return normal.string();
}

}  // namespace corvane::base
