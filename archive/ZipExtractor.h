#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>

#include "archive/ExtractLimits.h"

namespace corvane {

// How an extraction ended.
enum class ExtractOutcome {
  Complete,             // every entry of the archive was reached
  ArchiveMissing,       // nothing at the archive path
  ArchiveDamaged,       // the archive could not be opened, or an entry could not be
                        // described or opened; extraction stopped there
  DestinationUnusable,  // the destination folder could not be created or opened
  TooLarge,             // the archive expands beyond the limit or the free space;
                        // nothing was written to the destination
  Cancelled,            // stopped on request; nothing was written to the destination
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
  // File data written, counted as it was written.
  std::uint64_t bytesWritten = 0;

  // True when every entry that was not skipped on purpose was written.
  bool succeeded() const { return outcome == ExtractOutcome::Complete && entriesFailed == 0; }
};

// Unpacks a ZIP archive into a folder, in archive order, overwriting files
// that are already there. Nothing is ever written outside the destination
// folder, whatever the entry names say or links below the destination point
// to. Used by the zip plugin and for installing widget archives.
//
// The entries are first unpacked into a hidden folder inside the
// destination (so on the same file system) and moved into place at the
// end. An extraction that passes its budget or is cancelled removes that
// folder and leaves the destination as it was: a refused archive leaves
// nothing behind, not even the entries that were complete. A damaged
// archive keeps the entries before the damage, as an unpacker that writes
// in place would.
class ZipExtractor {
 public:
  // The budget is checked twice: against the sizes the archive's directory
  // declares, before anything is written, and against the bytes actually
  // written, since the directory may lie. `stop` is looked at between
  // pieces of at most one buffer, so a request ends the work quickly.
  static ExtractReport extract(const std::filesystem::path& archive,
                               const std::filesystem::path& destination,
                               const ExtractLimits& limits = {}, std::stop_token stop = {});
};

}  // namespace corvane
