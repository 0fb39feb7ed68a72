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
  // The bytes received and their time as kept now, to be put back later.
  struct Progress {
    std::optional<std::string> currentSize;
    std::optional<std::string> lastTime;
  };
  Progress progress(const std::string& url) const;
  // Puts back what progress() read (removing what was absent then).
  void restoreProgress(const std::string& url, const Progress& kept);
  std::optional<std::string> savePath(const std::string& url) const;
  // The record as a JSON object of strings; absent when nothing is kept.
  std::optional<std::string> json(const std::string& url) const;
  void forget(const std::string& url);

 private:
  platform::SettingsStore& store_;
};

// The temporary file of a download of `url` to `savePath`: in the "temp"
// folder of the documents folder, named after the address and the save path
// together, then the saved file's name and ".temp". Two downloads share a
// partial file only when both the address and the save path are the same,
// so a download never resumes from another address's bytes.
std::string temporaryDownloadPath(const std::string& url, const std::string& savePath);

}  // namespace corvane
