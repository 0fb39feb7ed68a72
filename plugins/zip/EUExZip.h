#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodZip: packs a file or folder into a ZIP archive and unpacks an archive
// into a folder. Keeps no state between calls; the work is synchronous.
class EUExZip : public EUExPlugin<EUExZip> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (source path, archive path) → "zodZip.cbZip" 0 when the archive was
  // written, 1 otherwise.
  void zip(const std::vector<std::string>& args);
  // (archive path, destination folder) → "zodZip.cbUnZip" 0 when every
  // entry was extracted, 1 otherwise.
  void unzip(const std::vector<std::string>& args);

 private:
  // absPath of a path argument, kept only when it names a local file: an
  // address the page could not mean as a file is refused here rather than
  // being taken relative to the process's working folder.
  std::optional<std::string> localPath(const std::vector<std::string>& args, size_t index,
                                       base::PathAccess access) const;
};

}  // namespace corvane
