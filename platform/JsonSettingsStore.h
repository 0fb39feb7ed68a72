#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/SettingsStore.h"

namespace corvane::platform {

// Settings kept as one JSON object in a file. Each change rewrites the file
// through a temporary file and a rename, so a crash never leaves half a file.
class JsonSettingsStore final : public SettingsStore {
 public:
  explicit JsonSettingsStore(std::filesystem::path file);

  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  void save() const;

  std::filesystem::path file_;
  std::map<std::string, std::string> values_;
};

}  // namespace corvane::platform
