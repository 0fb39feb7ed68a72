#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

// The logged-in user's session key. It is a credential: it lives in a file
// only the user can read (mode 0600, in a folder of mode 0700) in the
// home's private folder, never in the settings store or a log.
class SessionKeyFile {
 public:
  explicit SessionKeyFile(std::filesystem::path file) : file_(std::move(file)) {}

  // Absent when none is stored, it is empty, or the file is readable by
  // others (a key that leaked is not used).
  std::optional<std::string> read() const;
  bool store(const std::string& key) const;
  void remove() const;

 private:
  std::filesystem::path file_;
};

}  // namespace corvane
