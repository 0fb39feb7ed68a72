#include "plugins/downloader/DownloadRecord.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/BUtility.h"
#include "base/LocalTime.h"
#include "platform/SettingsStore.h"

namespace corvane {

namespace {

constexpr const char* kSavePath = "_savePath";
constexpr const char* kFileSize = "_fileSize";
constexpr const char* kCurrentSize = "_currentSize";
constexpr const char* kLastTime = "_lastTime";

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
    const std::string value = store_.get(url + suffix).value_or("");
    any = any || !value.empty();
    record[key] = value;
  }
  if (!any) {
    return std::nullopt;
  }
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void DownloadRecord::forget(const std::string& url) {
  for (const char* suffix : {kSavePath, kFileSize, kCurrentSize, kLastTime}) {
    store_.remove(url + suffix);
  }
}

std::string temporaryDownloadPath(const std::string& savePath) {
  return BUtility::getDocumentsPath("temp") + "/" +
         std::filesystem::path(savePath).filename().string() + ".temp";
}

}  // namespace corvane
