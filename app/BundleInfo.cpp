/*
 * Loads a bundle's settings into one JSON object and answers typed questions about it. read() lays
 * the environment's values over those of the file, so the accessors need not know where a value
 * came from. They treat a value of the wrong type like a missing one, which leaves callers only
 * absence or emptiness to test.
 */
#include "app/BundleInfo.h"

#include <cstdlib>

#include "base/AtomicFile.h"

namespace corvane {

BundleInfo BundleInfo::read(const std::filesystem::path& bundle) {
  BundleInfo info;
  const auto text = base::readWholeFile(bundle / kFileName);
  // A missing file is parsed as empty text and fails as damaged JSON does: with exceptions off the
  // result is not an object, and values_ stays the empty object it started as.
  auto parsed = nlohmann::json::parse(text.value_or(""), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) {
    info.values_ = std::move(parsed);
  }
  // The server addresses of one run (./corvane run --platform-server, tests)
  // without editing the bundle.
  for (const auto& [key, variable] : {std::pair{"registration_url", "CORVANE_REGISTRATION_URL"},
                                      std::pair{"app_center_url", "CORVANE_APP_CENTER_URL"},
                                      std::pair{"ad_server_url", "CORVANE_AD_SERVER_URL"}}) {
    // A variable set to empty text counts as not set and leaves the file's address in place.
    if (const char* url = std::getenv(variable); url != nullptr && *url != '\0') {
      info.values_[key] = url;
    }
  }
  if (const char* salts = std::getenv("CORVANE_REGISTRATION_SALTS");
      salts != nullptr && *salts != '\0') {
    // Anything but a JSON array leaves the file's salts in force. The number and type of the
    // elements are checked later, in registrationSalts().
    auto list = nlohmann::json::parse(salts, nullptr, /*allow_exceptions=*/false);
    if (list.is_array())
      info.values_["registration_salts"] = std::move(list);
  }
  return info;
}

std::optional<std::string> BundleInfo::value(const std::string& key) const {
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::string BundleInfo::engineVersion() const {
  return value("corvane_version").value_or(std::string());
}

std::string BundleInfo::appCenterUrl() const {
  std::string url = value("app_center_url").value_or(std::string());
  // The app-center paths are appended with their own leading "/".
  while (url.ends_with('/')) {
    url.pop_back();
  }
  return url;
}

std::string BundleInfo::registrationUrl() const {
  std::string url = value("registration_url").value_or(std::string());
  while (url.ends_with('/')) {
    url.pop_back();
  }
  return url;
}

std::optional<std::array<std::string, 4>> BundleInfo::registrationSalts() const {
  const auto found = values_.find("registration_salts");
  if (found == values_.end() || !found->is_array() || found->size() != 4) {
    return std::nullopt;
  }
  std::array<std::string, 4> salts;
  for (std::size_t i = 0; i < 4; ++i) {
    // One element that is not text makes the whole set absent; callers never get a partly filled
    // array.
    if (!(*found)[i].is_string())
      return std::nullopt;
    salts[i] = (*found)[i].get<std::string>();
  }
  return salts;
}

}  // namespace corvane
