#include "widget/FileEncrypt.h"

#include <fstream>
#include <iterator>

#include "base/Utf8.h"

namespace corvane {

namespace {

constexpr std::string_view kTrailer = "QUELMO Safe Guard";

std::string pathOf(const std::string& url) {
  constexpr std::string_view kFileScheme = "file://";
  return url.starts_with(kFileScheme) ? url.substr(kFileScheme.size()) : url;
}

}  // namespace

bool FileEncrypt::isEncrypted(std::string_view bytes) const {
  return bytes.size() >= kTrailer.size() && bytes.ends_with(kTrailer);
}

std::optional<std::string> FileEncrypt::decryptWithPath(
    const std::string& url, const std::optional<std::string>& extra) const {
  std::ifstream in(pathOf(url), std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Decoding the protected form is not built yet: such a file is refused
  // rather than shown as its enciphered bytes.
  if (text.size() > kTrailer.size() && isEncrypted(text)) {
    return std::nullopt;
  }
  if (!base::isValidUtf8(text)) {
    return std::nullopt;
  }
  if (extra) {
    text += *extra;
  }
  return text;
}

}  // namespace corvane
