#pragma once

#include <filesystem>
#include <optional>

namespace corvane::program {

// The bundle the engine program reads: CORVANE_BUNDLE when set, otherwise
// the installed bundle where the install rules put it relative to the
// program, otherwise the "Corvane.app" folder built beside the program's
// own folder.
std::filesystem::path builtBundle(const char* argv0);
// A new, empty home folder for one run of a widget's tests.
std::optional<std::filesystem::path> temporaryTestHome();

}  // namespace corvane::program
