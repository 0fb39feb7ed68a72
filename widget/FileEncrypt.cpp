/*
 * Turns a page address into page text. The address becomes a path, the whole file is read, bytes
 * ending in the trailer are decoded, and the result must be UTF-8 before the extra text is added.
 * A failed step gives an absent result. One cipher serves the whole process, so it has to be set
 * before a protected page is read.
 */
#include "widget/FileEncrypt.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/BUtility.h"
#include "base/Utf8.h"

namespace corvane {

namespace {

std::optional<PageCipher>& buildCipher() {
  static std::optional<PageCipher> cipher;
  return cipher;
}

// The file a file URL names, its percent-escapes undone; anything else is
// taken as a path.
std::optional<std::string> pathOf(const std::string& url) {
  constexpr std::string_view kFileScheme = "file://";
  if (!url.starts_with(kFileScheme)) {
    return url;
  }
  std::string path = url.substr(kFileScheme.size());
  // The query and fragment of a page address are not part of its file.
  path = path.substr(0, path.find_first_of("?#"));
  auto unescaped = BUtility::unescapePercent(path);
  if (!unescaped || unescaped->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return unescaped;
}

// The text of protected bytes, up to its first zero byte; absent without a
// cipher.
std::optional<std::string> decoded(const std::string& bytes) {
  const std::optional<PageCipher>& cipher = buildCipher();
  if (!cipher) {
    return std::nullopt;
  }
  std::vector<unsigned char> out(bytes.size(), 0);
  const std::size_t length = decode_by_userkey(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               bytes.size(), out.data(), *cipher);
  // The decoder reports failure by returning the full size; a success is 17 less, so the two
  // cannot be confused.
  if (length == bytes.size()) {
    return std::nullopt;
  }
  const auto* begin = reinterpret_cast<const char*>(out.data());
  return std::string(begin, strnlen(begin, length));
}

}  // namespace

void FileEncrypt::setPageCipher(std::optional<PageCipher> cipher) {
  buildCipher() = std::move(cipher);
}

const std::optional<PageCipher>& FileEncrypt::pageCipher() {
  return buildCipher();
}

bool FileEncrypt::isEncrypted(std::string_view bytes) const {
  return bytes.size() >= kProtectedTrailer.size() && bytes.ends_with(kProtectedTrailer);
}

std::optional<std::string> FileEncrypt::decryptWithPath(
    const std::string& url, const std::optional<std::string>& extra) const {
  const std::optional<std::string> path = pathOf(url);
  if (!path) {
    return std::nullopt;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(*path, error)) {
    return std::nullopt;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() >= kProtectedTrailer.size() && isEncrypted(text)) {
    auto plain = decoded(text);
    if (!plain) {
      return std::nullopt;
    }
    text = std::move(*plain);
  }
  // Checked after decoding, so bytes that a wrong key turned into invalid UTF-8 are refused too;
  // the extra text is not checked.
  if (!base::isValidUtf8(text)) {
    return std::nullopt;
  }
  if (extra) {
    text += *extra;
  }
  return text;
}

}  // namespace corvane
