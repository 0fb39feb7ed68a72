#pragma once

#include <filesystem>

#include "base/BUtility.h"
#include "support/TempDir.h"

namespace corvane::testing {

// Points BUtility's process-wide folders at a fresh home folder (with
// "Documents" and the bundle "Corvane.app") and clears them again, so that
// no test sees another test's folders.
class UtilityFolders {
 public:
  UtilityFolders() {
    std::filesystem::create_directories(documents());
    std::filesystem::create_directories(bundle());
    BUtility::setHomePath(home_.path());
    BUtility::setQuorelDocument(documents());
    BUtility::setResourcePath(bundle());
  }
  ~UtilityFolders() {
    BUtility::setHomePath({});
    BUtility::setQuorelDocument({});
    BUtility::setResourcePath({});
  }
  UtilityFolders(const UtilityFolders&) = delete;
  UtilityFolders& operator=(const UtilityFolders&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path documents() const { return home_.path() / "Documents"; }
  std::filesystem::path bundle() const { return home_.path() / "Corvane.app"; }

 private:
  TempDir home_;
};

}  // namespace corvane::testing
