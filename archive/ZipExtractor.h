#pragma once

#include <cstddef>
#include <filesystem>

namespace corvane {

// How an extraction ended.
enum class ExtractOutcome {
  Complete,             // every entry of the archive was reached
  ArchiveMissing,       // nothing at the archive path
  ArchiveDamaged,       // the archive could not be opened, or an entry could not be
                        // described or opened; extraction stopped there
  DestinationUnusable,  // the destination folder could not be created or opened
};

struct ExtractReport {
  ExtractOutcome outcome = ExtractOutcome::Complete;
  std::size_t filesWritten = 0;
  std::size_t foldersCreated = 0;
  // Entries left out on purpose: names reaching outside the destination
  // and symbolic links.
  std::size_t entriesSkipped = 0;
  // Entries that were reached but not written completely: no place to
  // write them, a write error, or data that failed to decompress or failed
  // its checksum (such a file keeps what was written of it).
  std::size_t entriesFailed = 0;

  // True when every entry that was not skipped on purpose was written.
  bool succeeded() const { return outcome == ExtractOutcome::Complete && entriesFailed == 0; }
};

// Unpacks a ZIP archive into a folder, in archive order, overwriting files
// that are already there. Nothing is ever written outside the destination
// folder, whatever the entry names say or links below the destination point
// to. Used by the zip plugin and for installing widget archives.
class ZipExtractor {
 public:
  static ExtractReport extract(const std::filesystem::path& archive,
                               const std::filesystem::path& destination);
};

}  // namespace corvane
