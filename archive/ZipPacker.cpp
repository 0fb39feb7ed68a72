/*
 * Packs one file or folder tree into a ZIP through minizip. pack() vets the source, creates a
 * temporary file beside the archive and notes which files must not be packed. A Packing object
 * then walks the source, addItem and addFolder calling each other down the tree, with one zip
 * handle, read buffer and failure flag shared by the walk. minizip keeps one entry open at a time,
 * so an entry has to be closed before the next is opened. The rename comes last, once the zip
 * handle has closed successfully.
 */
#include "archive/ZipPacker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/MinizipHandles.h"
#include "archive/UniqueFd.h"
#include "archive/ZipTime.h"
#include "base/DebugLog.h"

namespace corvane {

namespace {

// Has to fit in an unsigned, because addFile casts each read count to that type for minizip.
constexpr size_t kReadBufferSize = 1 << 20;
// General purpose flag 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1 << 11;
// The MS-DOS folder attribute, which some unpackers look at instead of the
// trailing "/".
constexpr uLong kDosFolderAttribute = 0x10;
// ZIP reserves the largest 32-bit value as the marker for a 64-bit size, so a file of exactly
// 4294967295 bytes already needs zip64.
constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFFull;

// Device and inode together identify a file whatever path leads to it, so exclusion doesn't depend
// on how a path is spelled.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class Packing {
 public:
  Packing(zipFile zip, std::vector<FileIdentity> excluded, std::stop_token stop)
      : zip_(zip),
        excluded_(std::move(excluded)),
        stop_(std::move(stop)),
        buffer_(new char[kReadBufferSize]) {}

  bool addItem(const std::filesystem::path& path, const struct stat& info,
               const std::string& entryName) {
    // Names arrive without a trailing "/". The one added here marks a folder entry and also joins
    // the children: "photos" becomes "photos/", then "photos/a.jpg".
    if (S_ISDIR(info.st_mode)) {
      return addFolder(path, info, entryName + "/");
    }
    return addFile(path, info, entryName);
  }

  // Whether a failure came from the archive side rather than the source.
  bool archiveFailed() const { return archiveFailed_; }
  bool cancelled() const { return stop_.stop_requested(); }

 private:
  bool openEntry(const std::string& name, const struct stat& info, int method, std::uint64_t size) {
    zip_fileinfo entryInfo{};
    entryInfo.tmz_date = zipTimeFromFileTime(info.st_mtime);
    entryInfo.external_fa = S_ISDIR(info.st_mode) ? kDosFolderAttribute : 0;
    // ASCII bytes read the same in either encoding, so the flag is set just for names that need
    // it.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Negative window bits give raw deflate without a zlib header, as ZIP requires.
    const int status = zipOpenNewFileInZip4_64(
        zip_, name.c_str(), &entryInfo, nullptr, 0, nullptr, 0, nullptr, method,
        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
        ascii ? 0 : kUtf8NameFlag, size >= kZip64Threshold ? 1 : 0);
    return status == ZIP_OK;
  }

  bool addFile(const std::filesystem::path& path, const struct stat& info,
               const std::string& entryName) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
      // No entry is open yet and archiveFailed_ stays unset, so pack() blames the source.
      return false;
    }
    if (!openEntry(entryName, info, Z_DEFLATED, static_cast<std::uint64_t>(info.st_size))) {
      archiveFailed_ = true;
      return false;
    }
    // From here on failures break out of the loop instead of returning, because the open entry
    // still has to be closed.
    bool ok = true;
    for (;;) {
      if (stop_.stop_requested()) {
        ok = false;
        break;
      }
      const ssize_t got = ::read(file.get(), buffer_.get(), kReadBufferSize);
      if (got == 0) {
        break;
      }
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        ok = false;
        break;
      }
      if (zipWriteInFileInZip(zip_, buffer_.get(), static_cast<unsigned>(got)) != ZIP_OK) {
        archiveFailed_ = true;
        ok = false;
        break;
      }
    }
    // Closing flushes the remaining compressed data, so it can fail even when each write
    // succeeded; that counts against the archive.
    const bool closed = zipCloseFileInZip(zip_) == ZIP_OK;
    archiveFailed_ = archiveFailed_ || !closed;
    ZDNSLog("zip: added %s: %d", entryName.c_str(), ok && closed);
    return ok && closed;
  }

  bool addFolder(const std::filesystem::path& path, const struct stat& info,
                 const std::string& entryName) {
    // A folder entry has no data. It is closed at once, before any child opens its own entry.
    if (!openEntry(entryName, info, 0, 0) || zipCloseFileInZip(zip_) != ZIP_OK) {
      archiveFailed_ = true;
      return false;
    }
    std::vector<std::string> names;
    {
      // The inner scope closes the directory before the recursion, so a deep tree doesn't hold one
      // descriptor per level.
      std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
      if (!dir) {
        return false;
      }
      while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name(item->d_name);
        if (name != "." && name != "..") {
          names.emplace_back(name);
        }
      }
    }
    // Sorted so that the same folder always gives the same archive.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::filesystem::path child = path / name;
      struct stat childInfo {};
      // lstat reports a link as a link, so the type test below drops it instead of following it.
      if (::lstat(child.c_str(), &childInfo) != 0) {
        return false;
      }
      if (!S_ISDIR(childInfo.st_mode) && !S_ISREG(childInfo.st_mode)) {
        continue;
      }
      // The archive being written may lie inside the folder being packed.
      if (std::find(excluded_.begin(), excluded_.end(),
                    FileIdentity{childInfo.st_dev, childInfo.st_ino}) != excluded_.end()) {
        continue;
      }
      if (!addItem(child, childInfo, entryName + name)) {
        return false;
      }
    }
    return true;
  }

  zipFile zip_;
  std::vector<FileIdentity> excluded_;
  std::stop_token stop_;
  std::unique_ptr<char[]> buffer_;
  bool archiveFailed_ = false;
};

// The last component of `source`, ignoring trailing separators.
std::string entryNameOf(const std::filesystem::path& source) {
  // "/data/photos//" gives "photos". "/" keeps its one character in the loop and then gives an
  // empty name, which pack() refuses.
  std::string text = source.string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

PackOutcome ZipPacker::pack(const std::filesystem::path& source,
                            const std::filesystem::path& archive, std::stop_token stop) {
  struct stat sourceInfo {};
  // stat follows links, unlike the lstat used for children, so a link named as the source is
  // packed as its target.
  if (::stat(source.c_str(), &sourceInfo) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PackOutcome::SourceMissing
                                               : PackOutcome::SourceUnreadable;
  }
  if (!S_ISDIR(sourceInfo.st_mode) && !S_ISREG(sourceInfo.st_mode)) {
    return PackOutcome::SourceUnreadable;
  }
  const std::string entryName = entryNameOf(source);
  if (entryName.empty() || entryName == "/" || entryName == "." || entryName == "..") {
    return PackOutcome::SourceUnreadable;
  }

  std::error_code ignored;
  const std::filesystem::path parent = archive.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ignored);
  }
  // mkstemp fills in the X characters in place, so this string then holds the real name. For a
  // bare "out.zip" the parent is empty and the file lands in the current folder.
  std::string temporary = (parent / ("." + archive.filename().string() + ".XXXXXX")).string();
  UniqueFd temporaryFd(::mkstemp(temporary.data()));
  if (!temporaryFd) {
    return PackOutcome::ArchiveUnwritable;
  }
  // mkstemp makes the file private; an archive is an ordinary file.
  ::fchmod(temporaryFd.get(), 0644);

  std::vector<FileIdentity> excluded;
  struct stat identity {};
  if (::fstat(temporaryFd.get(), &identity) == 0) {
    excluded.push_back({identity.st_dev, identity.st_ino});
  }
  // Fails when no earlier archive exists; then just the temporary file is excluded.
  if (::stat(archive.c_str(), &identity) == 0) {
    excluded.push_back({identity.st_dev, identity.st_ino});
  }
  temporaryFd.reset();

  // Once the temporary file exists, each unsuccessful return goes through here so that it is
  // removed.
  auto discard = [&](PackOutcome outcome) {
    ::unlink(temporary.c_str());
    return outcome;
  };
  ZipFilePtr zip(zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE));
  if (!zip) {
    return discard(PackOutcome::ArchiveUnwritable);
  }
  // Packing borrows the handle. `zip` owns it until release() passes it to zipClose, so it is
  // closed once.
  Packing packing(zip.get(), std::move(excluded), std::move(stop));
  const bool added = packing.addItem(source, sourceInfo, entryName);
  // zipClose writes the central directory: only its success makes the
  // archive readable.
  const bool closed = zipClose(zip.release(), nullptr) == ZIP_OK;
  // Tested first, because a stop makes addItem return false and would otherwise be reported as an
  // unreadable source. A stop that arrives after the last piece also discards the archive.
  if (packing.cancelled()) {
    return discard(PackOutcome::Cancelled);
  }
  if (!added) {
    return discard(packing.archiveFailed() ? PackOutcome::ArchiveUnwritable
                                           : PackOutcome::SourceUnreadable);
  }
  if (!closed || ::rename(temporary.c_str(), archive.c_str()) != 0) {
    return discard(PackOutcome::ArchiveUnwritable);
  }
  return PackOutcome::Packed;
}

}  // namespace corvane
