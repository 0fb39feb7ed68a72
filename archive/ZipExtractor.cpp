#include "archive/ZipExtractor.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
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

class Extraction {
 public:
  Extraction(unzFile archive, const std::filesystem::path& destination)
      : archive_(archive),
        folder_(destination),
        data_(new char[kDataBufferSize]),
        name_(kNameBufferSize),
        extra_(kExtraBufferSize) {}

  ExtractReport run() {
    if (!folder_.isOpen()) {
      report_.outcome = ExtractOutcome::DestinationUnusable;
      return report_;
    }
    int status = unzGoToFirstFile(archive_);
    while (status == UNZ_OK) {
      if (!extractCurrent()) {
        report_.outcome = ExtractOutcome::ArchiveDamaged;
        return report_;
      }
      status = unzGoToNextFile(archive_);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
      report_.outcome = ExtractOutcome::ArchiveDamaged;
    }
    return report_;
  }

 private:
  // False when the entry cannot be described or opened, which ends the
  // extraction; entries that are skipped or fail to be written are counted
  // and the extraction goes on.
  bool extractCurrent() {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive_, &info, name_.data(), kNameBufferSize, extra_.data(),
                                kExtraBufferSize, nullptr, 0) != UNZ_OK) {
      return false;
    }
    const std::string_view rawName(name_.data(), info.size_filename);
    auto path = confinedEntryPath(rawName);
    if (!path || isSymbolicLink(info)) {
      ZDNSLog("zip: skipping entry %s", std::string(rawName).c_str());
      ++report_.entriesSkipped;
      return true;
    }
    if (zipEntryKind(rawName) == ZipEntryKind::Folder) {
      if (folder_.folder(*path) < 0) {
        ++report_.entriesFailed;
      } else {
        ++report_.foldersCreated;
      }
      return true;
    }
    if (path->empty()) {
      ++report_.entriesSkipped;
      return true;
    }
    // Without a password an encrypted entry can only produce garbage.
    if ((info.flag & kEncryptedFlag) != 0 || unzOpenCurrentFile(archive_) != UNZ_OK) {
      return false;
    }
    const bool written = writeCurrentFile(
        *path, info, std::span<const unsigned char>(extra_.data(), info.size_file_extra));
    const int closeStatus = unzCloseCurrentFile(archive_);
    if (!written || closeStatus != UNZ_OK) {
      ++report_.entriesFailed;
    } else {
      ++report_.filesWritten;
    }
    return true;
  }

  bool writeCurrentFile(const std::vector<std::string>& path, const unz_file_info64& info,
                        std::span<const unsigned char> extra) {
    const std::span<const std::string> parent(path.data(), path.size() - 1);
    const int parentFd = folder_.folder(parent);
    if (parentFd < 0) {
      return false;
    }
    UniqueFd file = folder_.createFile(parentFd, path.back());
    if (!file) {
      return false;
    }
    bool ok = true;
    for (;;) {
      const int read = unzReadCurrentFile(archive_, data_.get(), kDataBufferSize);
      if (read == 0) {
        break;
      }
      if (read < 0) {
        ZDNSLog("zip: read error %d in %s", read, path.back().c_str());
        ok = false;
        break;
      }
      if (!writeAll(file.get(), data_.get(), static_cast<size_t>(read))) {
        ok = false;
        break;
      }
    }
    const std::time_t time = fileTimeFromEntry(info.tmu_date, extra);
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    ::futimens(file.get(), times);
    return file.close() && ok;
  }

  unzFile archive_;
  ConfinedFolder folder_;
  std::unique_ptr<char[]> data_;
  std::vector<char> name_;
  std::vector<unsigned char> extra_;
  ExtractReport report_;
};

}  // namespace

ExtractReport ZipExtractor::extract(const std::filesystem::path& archive,
                                    const std::filesystem::path& destination) {
  std::error_code ignored;
  std::filesystem::create_directories(destination, ignored);
  if (!std::filesystem::exists(archive, ignored)) {
    return ExtractReport{.outcome = ExtractOutcome::ArchiveMissing};
  }
  UnzFilePtr unz(unzOpen64(archive.c_str()));
  if (!unz) {
    return ExtractReport{.outcome = ExtractOutcome::ArchiveDamaged};
  }
  return Extraction(unz.get(), destination).run();
}

}  // namespace corvane
