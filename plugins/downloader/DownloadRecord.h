#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

namespace platform {
class SettingsStore;
}

// What is known of a URL's download across runs, kept in the settings
// store under the URL followed by "_savePath", "_fileSize", "_currentSize"
// and "_lastTime".
class DownloadRecord {
 public:
  explicit DownloadRecord(platform::SettingsStore& store) : store_(store) {}

  void setSavePath(const std::string& url, const std::string& path);
  void setFileSize(const std::string& url, std::int64_t size);
  // The bytes received and the local time now.
  void noteInterruption(const std::string& url, std::int64_t received);
  // Drops the bytes received and their time (a download that completed).
  void forgetProgress(const std::string& url);
  std::optional<std::string> savePath(const std::string& url) const;
  // The record as a JSON object of strings; absent when nothing is kept.
  std::optional<std::string> json(const std::string& url) const;
  void forget(const std::string& url);

 private:
  platform::SettingsStore& store_;
};

// The temporary file of a download to `savePath`: the "temp" folder in the
// documents folder, the saved file's name and ".temp".
std::string temporaryDownloadPath(const std::string& savePath);

}  // namespace corvane
