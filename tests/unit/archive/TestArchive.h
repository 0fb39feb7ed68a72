#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

// One entry of a hand-made archive. The name goes into the archive exactly
// as written, which is the point: tests use it for hostile names.
struct TestEntry {
  TestEntry(std::string entryName, std::string entryData)
      : name(std::move(entryName)), data(std::move(entryData)) {}

  // Unix mode bits of a symbolic link; the data is the link's target.
  TestEntry& asLink() {
    symlink = true;
    return *this;
  }
  // No compression, so that tests can find and damage the data.
  TestEntry& storedOnly() {
    stored = true;
    return *this;
  }
  TestEntry& withPassword(const char* text) {
    password = text;
    return *this;
  }
  TestEntry& at(tm_zip calendarTime) {
    time = calendarTime;
    return *this;
  }
  // Goes into both the local and the central header.
  TestEntry& withExtraField(std::string field) {
    extraField = std::move(field);
    return *this;
  }

  std::string name;
  std::string data;
  bool symlink = false;
  bool stored = false;
  const char* password = nullptr;
  tm_zip time{0, 0, 12, 1, 0, 2000};
  std::string extraField;
};

// Writes `entries` into a new archive at `path` with minizip; false when
// minizip refuses.
inline bool writeTestArchive(const std::filesystem::path& path,
                             const std::vector<TestEntry>& entries) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  bool ok = true;
  for (const TestEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date = entry.time;
    const uLong unixHost = 3u << 8;
    info.external_fa = entry.symlink ? (static_cast<uLong>(S_IFLNK | 0777) << 16) : 0;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                            static_cast<uInt>(entry.data.size()));
    const auto extraSize = static_cast<uInt>(entry.extraField.size());
    const void* extra = entry.extraField.empty() ? nullptr : entry.extraField.data();
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, extra, extraSize, extra, extraSize,
                                 nullptr, entry.stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                 -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, entry.password, crc,
                                 entry.symlink ? unixHost : 0, 0, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.data.data(),
                                   static_cast<unsigned>(entry.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The names and contents of the entries of an archive, in archive order;
// empty when it cannot be read.
inline std::vector<std::pair<std::string, std::string>> readTestArchive(
    const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  unzFile unz = unzOpen64(path.c_str());
  if (unz == nullptr) {
    return entries;
  }
  for (int status = unzGoToFirstFile(unz); status == UNZ_OK; status = unzGoToNextFile(unz)) {
    char name[4096];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(unz, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(unz) != UNZ_OK) {
      break;
    }
    std::string data;
    char buffer[65536];
    int got = 0;
    while ((got = unzReadCurrentFile(unz, buffer, sizeof buffer)) > 0) {
      data.append(buffer, static_cast<size_t>(got));
    }
    unzCloseCurrentFile(unz);
    entries.emplace_back(std::string(name, info.size_filename), data);
  }
  unzClose(unz);
  return entries;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Every item below `root` (relative path → file contents, or "<dir>" for a
// folder and "<link>" for a symbolic link), for comparing whole trees.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string relative = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink()) {
      tree[relative] = "<link>";
    } else if (it->is_directory()) {
      tree[relative] = "<dir>";
    } else {
      tree[relative] = readFile(it->path());
    }
  }
  return tree;
}

}  // namespace corvane::testing
