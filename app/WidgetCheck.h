#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// What keeps a widget folder from starting, checked before the engine runs
// it, each as one sentence for the author: a "config.xml" that is not well
// formed (with the parser's reason and the place), one whose root element
// is not <widget>, one that names no start page, and a start page that is
// not in the folder. Empty when the folder looks runnable.
std::vector<std::string> widgetFolderProblems(const std::filesystem::path& widgetFolder);

}  // namespace corvane
