#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/MainLoop.h"
#include "platform/SettingsStore.h"

namespace corvane::platform {

// Settings kept as one JSON object in a file, always rewritten whole
// through a temporary file and a rename, so that a crash leaves either the
// previous file or the new one, never half of one.
//
// Without a run loop every change is written before the call returns. With
// one, changes are gathered and written together at most once per
// `kWriteInterval`: a page that starts a thousand downloads changes
// thousands of keys in one go, and rewriting and syncing the file for each
// of them would hold the run loop for a minute. flush() and the destructor
// write what is still pending.
class JsonSettingsStore final : public SettingsStore {
 public:
  static constexpr std::chrono::milliseconds kWriteInterval{200};

  explicit JsonSettingsStore(std::filesystem::path file);
  // `loop` is borrowed and must outlive the store.
  JsonSettingsStore(std::filesystem::path file, MainLoop& loop);
  ~JsonSettingsStore() override;
  JsonSettingsStore(const JsonSettingsStore&) = delete;
  JsonSettingsStore& operator=(const JsonSettingsStore&) = delete;

  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;
  void flush() override;

  // How many times the file was written since the store was made.
  std::uint64_t writeCount() const { return writeCount_; }

 private:
  void changed();
  void save();

  std::filesystem::path file_;
  MainLoop* loop_ = nullptr;
  std::map<std::string, std::string> values_;
  bool dirty_ = false;
  TimerHandle writeTimer_;
  std::uint64_t writeCount_ = 0;
};

}  // namespace corvane::platform
