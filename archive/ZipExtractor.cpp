#include "archive/ZipExtractor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>

#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "archive/ConfinedFolder.h"
#include "archive/MinizipHandles.h"
#include "archive/ZipEntryName.h"
#include "archive/ZipTime.h"
#include "base/DebugLog.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Large enough that a typical widget file is inflated in one call, and
// written with a single system call.
constexpr size_t kDataBufferSize = 1 << 20;
// Entry names and extra fields have 16-bit lengths, so these always fit.
constexpr size_t kNameBufferSize = 1 << 16;
constexpr size_t kExtraBufferSize = 1 << 16;
constexpr uLong kEncryptedFlag = 1;

bool isSymbolicLink(const unz_file_info64& info) {
  // Unix archivers keep the file mode in the high half of the external
  // attributes; a link's data is its target path.
  return ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The sum of the uncompressed sizes in the archive's directory, read
// without inflating anything. Entries past a damaged directory record are
// not counted; the extraction stops there anyway.
std::uint64_t declaredSize(unzFile archive) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK;
       status = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      break;
    }
    total = info.uncompressed_size > kMost - total ? kMost : total + info.uncompressed_size;
  }
  return total;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the folder `fd`, without "." and "..".
std::vector<std::string> namesIn(int fd) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given, so it gets a copy.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(::dup(fd)), ::closedir);
  if (!dir) {
    return names;
  }
  ::rewinddir(dir.get());
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name(item->d_name);
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  return names;
}

// Moves everything in the folder `from` into the folder `to`. An item that
// `to` lacks moves whole with a single rename, so a fresh destination costs
// one rename per top-level item. A folder both hold is merged; a file
// replaces what stands at its name, a link included, which is replaced
// rather than followed. A folder never replaces a file or a link, and a
// file never replaces a folder: such items stay where they are.
void mergeFolder(int from, int to) {
  for (const std::string& name : namesIn(from)) {
    struct stat source {};
    if (::fstatat(from, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    struct stat existing {};
    const bool exists = ::fstatat(to, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool sourceIsFolder = S_ISDIR(source.st_mode);
    const bool existingIsFolder = exists && S_ISDIR(existing.st_mode);
    if (!exists || (!sourceIsFolder && !existingIsFolder)) {
      ::renameat(from, name.c_str(), to, name.c_str());
    } else if (sourceIsFolder && existingIsFolder) {
      UniqueFd inner(::openat(from, name.c_str(), kFolderFlags));
      UniqueFd outer(::openat(to, name.c_str(), kFolderFlags));
      if (inner && outer) {
        mergeFolder(inner.get(), outer.get());
      }
    }
  }
}

// A hidden folder inside the destination that one extraction writes into
// first; removed, with whatever is still in it, when it goes out of scope.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& destination) {
    std::string pattern = (destination / ".unzip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
      fs::remove_all(path_, ignored);
    }
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

enum class StagedKind { File, Folder };

// An entry unpacked into the staging folder, waiting to be moved into place.
struct StagedItem {
  std::vector<std::string> path;
  StagedKind kind;
  // False for a file that was written only in part (a read or write
  // error); it is moved into place all the same, and counted as failed.
  bool complete;
};

enum class WriteResult { Written, Failed, OverBudget, Cancelled };

class Extraction {
 public:
  Extraction(unzFile archive, const fs::path& staging, std::uint64_t budget, std::stop_token stop)
      : archive_(archive),
        stagingPath_(staging),
        staging_(staging),
        budget_(budget),
        stop_(std::move(stop)),
        data_(new char[kDataBufferSize]),
        name_(kNameBufferSize),
        extra_(kExtraBufferSize) {}

  // Unpacks every entry into the staging folder. Only the outcome and the
  // bytes written are reported here; the counts come with commitInto().
  ExtractReport run() {
    if (!staging_.isOpen()) {
      report_.outcome = ExtractOutcome::DestinationUnusable;
      return report_;
    }
    int status = unzGoToFirstFile(archive_);
    while (status == UNZ_OK) {
      if (stop_.stop_requested()) {
        report_.outcome = ExtractOutcome::Cancelled;
        return report_;
      }
      if (auto end = extractCurrent()) {
        report_.outcome = *end;
        return report_;
      }
      status = unzGoToNextFile(archive_);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
      report_.outcome = ExtractOutcome::ArchiveDamaged;
    }
    return report_;
  }

  // Moves what was staged into `destination` and counts what arrived
  // there, in archive order.
  ExtractReport commitInto(const fs::path& destination) {
    ConfinedFolder target(destination);
    UniqueFd staged(::open(stagingPath_.c_str(), kFolderFlags));
    const int targetFd = target.folder({});
    if (staged && targetFd >= 0) {
      mergeFolder(staged.get(), targetFd);
    }
    for (const StagedItem& item : staged_) {
      if (item.kind == StagedKind::Folder) {
        if (target.folder(item.path) < 0) {
          ++report_.entriesFailed;
        } else {
          ++report_.foldersCreated;
        }
      } else if (item.complete && !stillStaged(staged.get(), item.path)) {
        ++report_.filesWritten;
      } else {
        ++report_.entriesFailed;
      }
    }
    return report_;
  }

 private:
  // Absent while the extraction goes on; otherwise how it ends. Entries
  // that are skipped or fail to be written are counted and the extraction
  // goes on; an entry that cannot be described or opened ends it.
  std::optional<ExtractOutcome> extractCurrent() {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive_, &info, name_.data(), kNameBufferSize, extra_.data(),
                                kExtraBufferSize, nullptr, 0) != UNZ_OK) {
      return ExtractOutcome::ArchiveDamaged;
    }
    const std::string_view rawName(name_.data(), info.size_filename);
    auto path = confinedEntryPath(rawName);
    if (!path || isSymbolicLink(info)) {
      ZDNSLog("zip: skipping entry %s", std::string(rawName).c_str());
      ++report_.entriesSkipped;
      return std::nullopt;
    }
    if (zipEntryKind(rawName) == ZipEntryKind::Folder) {
      stage(std::move(*path), StagedKind::Folder, true);
      return std::nullopt;
    }
    if (path->empty()) {
      ++report_.entriesSkipped;
      return std::nullopt;
    }
    // Without a password an encrypted entry can only produce garbage.
    if ((info.flag & kEncryptedFlag) != 0 || unzOpenCurrentFile(archive_) != UNZ_OK) {
      return ExtractOutcome::ArchiveDamaged;
    }
    const WriteResult result = writeCurrentFile(
        *path, info, std::span<const unsigned char>(extra_.data(), info.size_file_extra));
    const int closeStatus = unzCloseCurrentFile(archive_);
    switch (result) {
      case WriteResult::OverBudget:
        ZDNSLog("zip: %s passes the budget of %llu bytes", std::string(rawName).c_str(),
                static_cast<unsigned long long>(budget_));
        return ExtractOutcome::TooLarge;
      case WriteResult::Cancelled:
        return ExtractOutcome::Cancelled;
      case WriteResult::Written:
        stage(std::move(*path), StagedKind::File, closeStatus == UNZ_OK);
        return std::nullopt;
      case WriteResult::Failed:
        stage(std::move(*path), StagedKind::File, false);
        return std::nullopt;
    }
    return std::nullopt;
  }

  // Records an unpacked entry. A name that comes again (archives may hold
  // duplicates) was overwritten in the staging folder and moves once.
  void stage(std::vector<std::string> path, StagedKind kind, bool complete) {
    auto [it, added] = stagedIndex_.try_emplace({path, kind}, staged_.size());
    if (added) {
      staged_.push_back(StagedItem{std::move(path), kind, complete});
    } else {
      staged_[it->second].complete = complete;
    }
  }

  WriteResult writeCurrentFile(const std::vector<std::string>& path, const unz_file_info64& info,
                               std::span<const unsigned char> extra) {
    const std::span<const std::string> parent(path.data(), path.size() - 1);
    const int parentFd = staging_.folder(parent);
    if (parentFd < 0) {
      return WriteResult::Failed;
    }
    UniqueFd file = staging_.createFile(parentFd, path.back());
    if (!file) {
      return WriteResult::Failed;
    }
    bool ok = true;
    for (;;) {
      if (stop_.stop_requested()) {
        return WriteResult::Cancelled;
      }
      const int read = unzReadCurrentFile(archive_, data_.get(), kDataBufferSize);
      if (read == 0) {
        break;
      }
      if (read < 0) {
        ZDNSLog("zip: read error %d in %s", read, path.back().c_str());
        ok = false;
        break;
      }
      // Counted as written, whatever the archive's directory declared.
      if (static_cast<std::uint64_t>(read) > budget_ - report_.bytesWritten) {
        return WriteResult::OverBudget;
      }
      if (!writeAll(file.get(), data_.get(), static_cast<size_t>(read))) {
        ok = false;
        break;
      }
      report_.bytesWritten += static_cast<std::uint64_t>(read);
    }
    const std::time_t time = fileTimeFromEntry(info.tmu_date, extra);
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    ::futimens(file.get(), times);
    return file.close() && ok ? WriteResult::Written : WriteResult::Failed;
  }

  // Whether a file is still in the staging folder, i.e. could not move.
  // The staging tree holds only what this extraction made, so the path
  // can be looked up as a whole.
  static bool stillStaged(int stagedFd, const std::vector<std::string>& path) {
    std::string relative;
    for (const std::string& component : path) {
      relative += (relative.empty() ? "" : "/") + component;
    }
    struct stat info {};
    return stagedFd < 0 || ::fstatat(stagedFd, relative.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  }

  unzFile archive_;
  fs::path stagingPath_;
  ConfinedFolder staging_;
  std::uint64_t budget_;
  std::stop_token stop_;
  std::unique_ptr<char[]> data_;
  std::vector<char> name_;
  std::vector<unsigned char> extra_;
  std::vector<StagedItem> staged_;
  std::map<std::pair<std::vector<std::string>, StagedKind>, size_t> stagedIndex_;
  ExtractReport report_;
};

}  // namespace

ExtractReport ZipExtractor::extract(const fs::path& archive, const fs::path& destination,
                                    const ExtractLimits& limits, std::stop_token stop) {
  std::error_code ignored;
  fs::create_directories(destination, ignored);
  if (!fs::exists(archive, ignored)) {
    return ExtractReport{.outcome = ExtractOutcome::ArchiveMissing};
  }
  UnzFilePtr unz(unzOpen64(archive.c_str()));
  if (!unz) {
    return ExtractReport{.outcome = ExtractOutcome::ArchiveDamaged};
  }
  const std::uint64_t budget = limits.budgetFor(destination);
  if (declaredSize(unz.get()) > budget) {
    return ExtractReport{.outcome = ExtractOutcome::TooLarge};
  }
  StagingFolder staging(destination);
  if (!staging.made()) {
    return ExtractReport{.outcome = ExtractOutcome::DestinationUnusable};
  }
  Extraction extraction(unz.get(), staging.path(), budget, std::move(stop));
  const ExtractReport report = extraction.run();
  if (report.outcome == ExtractOutcome::TooLarge || report.outcome == ExtractOutcome::Cancelled ||
      report.outcome == ExtractOutcome::DestinationUnusable) {
    return report;
  }
  return extraction.commitInto(destination);
}

}  // namespace corvane
