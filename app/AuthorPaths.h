#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// File names as the widget's author knows them. The engine runs the main
// widget through a link in the home's bundle (".../Library/Corvane.app/
// widget"), so WebKit names each of its files by that place, and a test run
// by a temporary home; the author looks for them in the folder they gave.
class AuthorPaths {
 public:
  AuthorPaths(const std::filesystem::path& engineCopy, const std::filesystem::path& authorFolder);

  // `text` with every address or path of a file in the engine's copy
  // written as that file's path in the author's folder.
  std::string authorText(std::string_view text) const;

 private:
  // Each prefix with what replaces it, the longest first.
  std::string fileUrlPrefix_;
  std::string plainUrlPrefix_;
  std::string pathPrefix_;
  std::string authorPrefix_;
};

}  // namespace corvane
