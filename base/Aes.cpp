/*
 * Encrypts text to Base64 and back through OpenSSL's EVP interface. Both public functions share
 * runCipher, which handles either direction in one pass over a buffer held in memory. Encryption
 * runs the cipher and then encodes; decryption decodes the text, checks its block length, runs the
 * cipher and then tests the result as UTF-8. A failing step surfaces as an absent result, with no
 * reason attached.
 */
#include "base/Aes.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <climits>
#include <memory>
#include <vector>

#include "base/Utf8.h"

namespace corvane::base {

namespace {

constexpr size_t kKeyLength = 32;
constexpr size_t kBlockLength = 16;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

enum class Direction { Encrypt, Decrypt };

std::optional<std::string> runCipher(std::string_view input, std::string_view keyString,
                                     Direction direction) {
  // EVP takes the key as a bare pointer, so the 32 bytes it reads must exist. The input limit
  // keeps the length plus one block of padding within EVP's int lengths.
  if (keyString.size() < kKeyLength || input.size() > static_cast<size_t>(INT_MAX) - kBlockLength) {
    return std::nullopt;
  }
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) {
    return std::nullopt;
  }
  const auto* key = reinterpret_cast<const unsigned char*>(keyString.data());
  const std::array<unsigned char, kBlockLength> iv{};
  const int encrypt = direction == Direction::Encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv.data(), encrypt) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes, so one spare block is enough: 16 bytes of plain text become 32,
  // and 20 also become 32.
  std::string output(input.size() + kBlockLength, '\0');
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  int written = 0;
  if (EVP_CipherUpdate(context.get(), out, &written,
                       reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1) {
    return std::nullopt;
  }
  int finalWritten = 0;
  // Fails on a bad padding block, which is what a wrong key produces.
  if (EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
    return std::nullopt;
  }
  output.resize(static_cast<size_t>(written + finalWritten));
  return output;
}

std::string encodeBase64(std::string_view bytes) {
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // appends: 16 bytes need 4 * 6 + 1 = 25, cut to 24 below.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      compact += c;
    }
  }
  if (compact.size() % 4 != 0 || compact.size() > static_cast<size_t>(INT_MAX)) {
    return std::nullopt;
  }
  // Padding may only close the text, and at most two characters of it.
  size_t padding = 0;
  while (padding < compact.size() && compact[compact.size() - 1 - padding] == '=') {
    ++padding;
  }
  // Without padding, find gives npos and passes; an earlier '=' fails, so "ab=c" is refused.
  if (padding > 2 || compact.find('=') < compact.size() - padding) {
    return std::nullopt;
  }
  std::string bytes(compact.size() / 4 * 3 + 1, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(compact.data()),
                               static_cast<int>(compact.size()));
  if (length < 0 || static_cast<size_t>(length) < padding) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

}  // namespace

std::optional<std::string> aesEncryptToBase64(std::string_view plain, std::string_view keyString) {
  std::optional<std::string> cipherText = runCipher(plain, keyString, Direction::Encrypt);
  if (!cipherText) {
    return std::nullopt;
  }
  return encodeBase64(*cipherText);
}

std::optional<std::string> aesDecryptFromBase64(std::string_view base64,
                                                std::string_view keyString) {
  if (keyString.size() < kKeyLength) {
    return std::nullopt;
  }
  std::optional<std::string> cipherText = decodeBase64(base64);
  // Padding makes even an empty plain text fill one block, so empty or uneven data cannot come
  // from aesEncryptToBase64.
  if (!cipherText || cipherText->empty() || cipherText->size() % kBlockLength != 0) {
    return std::nullopt;
  }
  std::optional<std::string> plain = runCipher(*cipherText, keyString, Direction::Decrypt);
  // A wrong key can yield valid padding by chance, and the UTF-8 test catches many such results.
  // Encryption makes no such test, so other bytes encrypt but do not come back.
  if (!plain || !isValidUtf8(*plain)) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace corvane::base
