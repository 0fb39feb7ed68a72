#pragma once

#include <optional>
#include <string>

namespace corvane::platform {

// Persistent per-user key-value settings. Every write reaches storage
// atomically before the call returns.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

}  // namespace corvane::platform
