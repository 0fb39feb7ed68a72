// Encrypted bundle files, such as the core bridge script.
#include <filesystem>
#include <system_error>

#include "base/Aes.h"
#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "base/Utf8.h"
#include "base/UtilityServices.h"

namespace corvane {

namespace {

// A folder opens like a file but reads as nothing; it must not pass for an
// empty text.
std::optional<std::string> readTextFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  return base::readWholeFile(path);
}

}  // namespace

std::optional<std::string> BUtility::AESDecryptFile(const std::string& path) {
  const std::string& key = fileKeyForUtilities();
  if (key.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> contents = readTextFile(path);
  if (!contents) {
    return std::nullopt;
  }
  return base::aesDecryptFromBase64(*contents, key);
}

bool BUtility::AESEncryptFile(const std::string& path, const std::string& target) {
  const std::string& key = fileKeyForUtilities();
  if (key.empty()) {
    return false;
  }
  std::optional<std::string> plain = readTextFile(path);
  if (!plain || !base::isValidUtf8(*plain)) {
    return false;
  }
  std::optional<std::string> encrypted = base::aesEncryptToBase64(*plain, key);
  return encrypted && base::writeFileAtomically(target, *encrypted);
}

}  // namespace corvane
