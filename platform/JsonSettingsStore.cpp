/*
 * Serves settings from a map in memory that is loaded once, in the constructor. Changes mark the
 * map dirty, and save() writes all of it, at once or from a one-shot timer when there is a loop.
 */
#include "platform/JsonSettingsStore.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/AtomicFile.h"

namespace corvane::platform {

JsonSettingsStore::JsonSettingsStore(std::filesystem::path file, MainLoop& loop)
    : JsonSettingsStore(std::move(file)) {
  loop_ = &loop;
}

JsonSettingsStore::~JsonSettingsStore() {
  flush();
}

JsonSettingsStore::JsonSettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    return;
  }
  auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    std::cerr << "corvane: ignoring unreadable settings file " << file_ << "\n";
    return;
  }
  for (const auto& [key, value] : parsed.items()) {
    // Only string values are loaded, and save() writes just what the map holds.
    if (value.is_string()) {
      values_[key] = value.get<std::string>();
    }
  }
}

std::optional<std::string> JsonSettingsStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void JsonSettingsStore::set(const std::string& key, const std::string& value) {
  auto it = values_.find(key);
  // Setting an equal value causes no write.
  if (it != values_.end() && it->second == value) {
    return;
  }
  values_[key] = value;
  changed();
}

void JsonSettingsStore::remove(const std::string& key) {
  if (values_.erase(key) > 0) {
    changed();
  }
}

void JsonSettingsStore::flush() {
  writeTimer_.reset();
  if (dirty_) {
    save();
  }
}

void JsonSettingsStore::changed() {
  dirty_ = true;
  if (loop_ == nullptr) {
    save();
    return;
  }
  // A running timer is left alone, so steady changes cannot postpone the write: changes at 0, 50
  // and 150 ms share the one due at 200 ms.
  if (!writeTimer_.active()) {
    writeTimer_ = loop_->addTimer(kWriteInterval, TimerRepeat::Once, [this] {
      // The handle is spent once its timer has run.
      writeTimer_ = TimerHandle();
      if (dirty_) {
        save();
      }
    });
  }
}

void JsonSettingsStore::save() {
  dirty_ = false;
  ++writeCount_;
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    object[key] = value;
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // The replace handler substitutes invalid UTF-8 in a value; the default one would make dump()
  // throw.
  if (!base::writeFileAtomically(
          file_, object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace))) {
    std::cerr << "corvane: could not write settings file " << file_ << "\n";
  }
}

}  // namespace corvane::platform
