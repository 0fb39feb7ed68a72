#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane {

// The bundle's information file "Info.json": the engine version and the
// build settings (server addresses, file key, development mode, the start
// orientation). It can be edited in the bundle without rebuilding.
class BundleInfo {
 public:
  static constexpr const char* kFileName = "Info.json";

  // The information file of `bundle`; empty when it is missing or is not a
  // JSON object, so that every value then reads as absent. The variables
  // CORVANE_REGISTRATION_URL, CORVANE_APP_CENTER_URL, CORVANE_AD_SERVER_URL
  // and CORVANE_REGISTRATION_SALTS (a JSON array) replace their keys.
  static BundleInfo read(const std::filesystem::path& bundle);

  // The text under `key`; absent when there is none or it is not text.
  std::optional<std::string> value(const std::string& key) const;

  // The engine version ("corvane_version"); empty when not set.
  std::string engineVersion() const;
  // The app-center server's base address ("app_center_url"), without a
  // trailing "/"; empty when not set.
  std::string appCenterUrl() const;
  // The registration server's base address ("registration_url"), without a
  // trailing "/"; empty when not set.
  std::string registrationUrl() const;
  // The four texts of the software registration's signature
  // ("registration_salts"); absent unless there are exactly four strings.
  std::optional<std::array<std::string, 4>> registrationSalts() const;

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace corvane
