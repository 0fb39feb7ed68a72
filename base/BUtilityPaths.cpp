// The process-wide folders and settings BUtility answers from.
#include "base/BUtility.h"

namespace corvane {

namespace {

struct ProcessValues {
  std::filesystem::path documents;
  std::filesystem::path home;
  std::filesystem::path resources;
  bool devMode = false;
  std::string fileKey;
};

ProcessValues& values() {
  static ProcessValues instance;
  return instance;
}

// Joins like a path-component append: a leading "/" in `name` does not
// make it absolute, so "/img/a.png" lands inside `folder`.
std::string appendComponent(const std::filesystem::path& folder, const std::string& name) {
  const size_t start = name.find_first_not_of('/');
  if (start == std::string::npos) {
    return folder.string();
  }
  return (folder / name.substr(start)).string();
}

}  // namespace

void BUtility::setQuorelDocument(const std::filesystem::path& documentsPath) {
  values().documents = documentsPath;
}
void BUtility::setHomePath(const std::filesystem::path& homePath) {
  values().home = homePath;
}
void BUtility::setResourcePath(const std::filesystem::path& resourcePath) {
  values().resources = resourcePath;
}
void BUtility::setQuorelDevMode(const std::string& flag) {
  values().devMode = flag == "YES";
}
bool BUtility::isDevMode() {
  return values().devMode;
}
void BUtility::setFileKey(const std::string& key) {
  values().fileKey = key;
}

std::string BUtility::getDocumentsPath(const std::string& name) {
  return appendComponent(values().documents, name);
}
std::string BUtility::getResPath(const std::string& name) {
  return appendComponent(values().resources, name);
}
std::string BUtility::homePath() {
  return values().home.string();
}
std::string BUtility::tmpPath() {
  return (values().home / "tmp").string();
}

bool BUtility::isConnected(bool defaultRouteReachable) {
  return defaultRouteReachable;
}

std::string BUtility::stringToUrl(const std::string& text) {
  if (text.starts_with("/")) {
    return "file://" + text;
  }
  return text;
}

// Used by the file helpers in their own file.
const std::string& fileKeyForUtilities() {
  return values().fileKey;
}

}  // namespace corvane
