#include "app/program/ProgramPlaces.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

#ifndef CORVANE_INSTALLED_BUNDLE
#error "CORVANE_INSTALLED_BUNDLE: the bundle's place relative to the installed program"
#endif

namespace corvane::program {

fs::path builtBundle(const char* argv0) {
  if (const char* bundle = std::getenv("CORVANE_BUNDLE"); bundle != nullptr && *bundle != '\0') {
    return bundle;
  }
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    self = fs::absolute(argv0);
  }
  const fs::path folder = self.parent_path();
  // An installed program (cmake --install, or a widget's package) reaches its
  // bundle by the way the install rules laid out; a program in the build
  // tree finds the bundle beside its own folder.
  const fs::path installed = (folder / CORVANE_INSTALLED_BUNDLE).lexically_normal();
  if (fs::is_regular_file(installed / "Info.json", ec)) {
    return installed;
  }
  return folder.parent_path() / "Corvane.app";
}

std::optional<fs::path> temporaryTestHome() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "corvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("corvane: cannot make a home folder for the tests");
    return std::nullopt;
  }
  return fs::path(pattern);
}

}  // namespace corvane::program
