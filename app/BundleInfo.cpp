#include "app/BundleInfo.h"

#include "base/AtomicFile.h"

namespace corvane {

BundleInfo BundleInfo::read(const std::filesystem::path& bundle) {
  BundleInfo info;
  const auto text = base::readWholeFile(bundle / kFileName);
  auto parsed = nlohmann::json::parse(text.value_or(""), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) {
    info.values_ = std::move(parsed);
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

}  // namespace corvane
