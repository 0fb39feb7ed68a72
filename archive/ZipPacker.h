#pragma once

#include <filesystem>
#include <stop_token>

namespace corvane {

// How packing ended.
enum class PackOutcome {
  Packed,             // the archive is complete and in place
  SourceMissing,      // nothing at the source path; the archive path was left alone
  SourceUnreadable,   // the source is not a file or folder, or reading it failed
  ArchiveUnwritable,  // the archive could not be created, written or moved in place
  Cancelled,          // stopped on request; the archive path was left alone
};

// Packs a file, or a folder with everything below it, into a new ZIP
// archive. Entries are deflated at the default level and stamped with each
// item's modification time. The archive is written beside its final path
// and only moved there once complete, so a failed call never leaves a
// half-written archive and never destroys the one that was there.
class ZipPacker {
 public:
  // A file becomes one entry named after it. A folder becomes an entry
  // "<name>/" followed by everything below it, so that unpacking recreates
  // the folder itself, empty folders included. Symbolic links and special
  // files inside a folder are left out: a link may point anywhere, and
  // packing it would carry outside files into the archive. `stop` is
  // looked at between pieces of at most one buffer.
  static PackOutcome pack(const std::filesystem::path& source, const std::filesystem::path& archive,
                          std::stop_token stop = {});
};

}  // namespace corvane
