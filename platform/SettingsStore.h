#pragma once

#include <optional>
#include <string>

namespace corvane::platform {

// Persistent per-user key-value settings. Reads always see the latest
// writes; a store may keep writes in memory for a short while and put them
// into storage together, so flush() is called before the engine ends.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
  // Puts every change made so far into storage now.
  virtual void flush() {}
};

}  // namespace corvane::platform
