#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "archive/UniqueFd.h"

namespace corvane {

// Creates folders and files below one root folder without ever following a
// symbolic link below that root, so that neither a link already in the tree
// nor one planted by an earlier entry can redirect a write elsewhere. Every
// step is taken relative to an open folder descriptor, which also spares the
// system from resolving the whole path again for each file.
class ConfinedFolder {
 public:
  // Opens `root`, creating it with missing parents first. The root itself
  // is the caller's choice and may be reached through links.
  explicit ConfinedFolder(const std::filesystem::path& root);

  bool isOpen() const { return root_.valid(); }

  // The folder below the root named by `components` (already free of "."
  // and ".."), created where missing. Returns a descriptor that stays owned
  // by this object and valid until the next call, or -1 when a component is
  // a link, a file, or cannot be created.
  int folder(std::span<const std::string> components);

  // Creates or truncates the file `name` inside the folder `parentFd`
  // (from folder()). A link standing at that name is replaced by the new
  // file, never written through. Invalid on failure.
  UniqueFd createFile(int parentFd, const std::string& name);

 private:
  UniqueFd root_;
  // The most recently reached folder: archives list the files of one
  // folder together, so most files reuse it without another walk.
  std::vector<std::string> cachedPath_;
  UniqueFd cachedFd_;
};

}  // namespace corvane
