/*
 * Keeps four text values per download address in the settings store, each under the address plus a
 * fixed suffix, and derives the name of the partial file. The store is read and written on each
 * call with nothing cached here, so separate objects over one store see the same record. The
 * partial file's name is computed from its two inputs alone and is not stored.
 */
#include "plugins/downloader/DownloadRecord.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/BUtility.h"
#include "base/LocalTime.h"
#include "platform/SettingsStore.h"

namespace corvane {

namespace {

constexpr const char* kSavePath = "_savePath";
constexpr const char* kFileSize = "_fileSize";
constexpr const char* kCurrentSize = "_currentSize";
constexpr const char* kLastTime = "_lastTime";
// With 16 hex digits, a dash and ".temp" around it, a name of 200 bytes makes 222 in total.
constexpr size_t kNameBytesKept = 200;

}  // namespace

void DownloadRecord::setSavePath(const std::string& url, const std::string& path) {
  store_.set(url + kSavePath, path);
}

void DownloadRecord::setFileSize(const std::string& url, std::int64_t size) {
  store_.set(url + kFileSize, std::to_string(size));
}

void DownloadRecord::noteInterruption(const std::string& url, std::int64_t received) {
  store_.set(url + kCurrentSize, std::to_string(received));
  store_.set(url + kLastTime, base::localTimeNow("%Y-%m-%d %H:%M:%S"));
}

DownloadRecord::Progress DownloadRecord::progress(const std::string& url) const {
  return Progress{store_.get(url + kCurrentSize), store_.get(url + kLastTime)};
}

void DownloadRecord::restoreProgress(const std::string& url, const Progress& kept) {
  for (const auto& [suffix, value] :
       {std::pair{kCurrentSize, kept.currentSize}, std::pair{kLastTime, kept.lastTime}}) {
    if (value) {
      store_.set(url + suffix, *value);
    } else {
      store_.remove(url + suffix);
    }
  }
}

std::optional<std::string> DownloadRecord::savePath(const std::string& url) const {
  // An empty stored path counts as none, so callers never get a path that names nothing.
  auto path = store_.get(url + kSavePath);
  if (!path || path->empty()) {
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> DownloadRecord::json(const std::string& url) const {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  bool any = false;
  for (const auto& [key, suffix] :
       {std::pair{"fileSize", kFileSize}, std::pair{"currentSize", kCurrentSize},
        std::pair{"savePath", kSavePath}, std::pair{"lastTime", kLastTime}}) {
    // A missing value becomes an empty string, so the object has all four keys as soon as one of
    // them holds text.
    const std::string value = store_.get(url + suffix).value_or("");
    any = any || !value.empty();
    record[key] = value;
  }
  if (!any) {
    return std::nullopt;
  }
  // Invalid UTF-8, possible in a file path, is replaced; the default handler would throw.
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void DownloadRecord::forget(const std::string& url) {
  for (const char* suffix : {kSavePath, kFileSize, kCurrentSize, kLastTime}) {
    store_.remove(url + suffix);
  }
}

std::string temporaryDownloadPath(const std::string& url, const std::string& savePath) {
  // FNV-1a: the name must stay the same across runs and builds, so that a
  // download can resume after a restart.
  std::uint64_t hash = 14695981039346656037ULL;
  auto mix = [&hash](std::string_view text) {
    for (unsigned char c : text) {
      hash = (hash ^ c) * 1099511628211ULL;
    }
  };
  mix(url);
  // The separator keeps the pairs "ab", "c" and "a", "bc" from hashing the same text.
  mix(std::string_view("\n", 1));
  mix(savePath);
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  // The saved file's name helps a person looking into the folder; it is cut
  // (at a character's start) so that the whole name stays within the 255
  // bytes a file system allows.
  std::string name = std::filesystem::path(savePath).filename().string();
  if (name.size() > kNameBytesKept) {
    size_t cut = kNameBytesKept;
    // Bytes of the form 10xxxxxx continue a character. If one spans bytes 199 to 201, the cut
    // moves from 200 to 199 and drops it whole.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    name.resize(cut);
  }
  return BUtility::getDocumentsPath("temp") + "/" + key + "-" + name + ".temp";
}

}  // namespace corvane
