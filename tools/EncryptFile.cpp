// corvane-encrypt KEY SOURCE TARGET
//
// Stores a readable bundle file (such as the core bridge script) in the
// encrypted form the engine reads at start-up.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "base/BUtility.h"

namespace {

constexpr size_t kKeyLength = 32;

int fail(const std::string& message) {
  std::cerr << "corvane-encrypt: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return fail("usage: corvane-encrypt KEY SOURCE TARGET");
  }
  const std::string key = argv[1];
  const std::string source = argv[2];
  const std::string target = argv[3];
  if (key.size() < kKeyLength) {
    return fail("the key must have at least " + std::to_string(kKeyLength) + " characters");
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error)) {
    return fail("cannot read " + source);
  }
  corvane::BUtility::setFileKey(key);
  if (!corvane::BUtility::AESEncryptFile(source, target)) {
    return fail("cannot encrypt " + source + " into " + target +
                " (the source must be UTF-8 text and the target's folder writable)");
  }
  return 0;
}
