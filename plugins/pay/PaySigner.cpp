/*
 * Signs order text and verifies signed results with OpenSSL, using keys given as Base64 text. Both
 * directions decode the key to DER, let OpenSSL parse it and refuse anything but RSA before a
 * digest context is set up. The work is stateless: each call parses its key anew, and the smart
 * pointers free key and context on every return path. Failures come back as an absent signature or
 * as false, not as exceptions from OpenSSL.
 */
#include "plugins/pay/PaySigner.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace corvane::pay {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// The bytes of Base64 text; blanks and line ends skipped. Absent when the
// text is not Base64.
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      compact += c;
    }
  }
  // Base64 comes in groups of four characters, padding included, so any other length is refused.
  // Empty text counts as no data, which makes an empty key or signature fail.
  if (compact.empty() || compact.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> out(compact.size() / 4 * 3);
  const int written =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                      static_cast<int>(compact.size()));
  if (written < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts three bytes for every four characters and decodes padding as zero
  // bytes, which have to be cut off. "QUI=" reports 3 and keeps 2; "QQ==" reports 3 and keeps 1.
  std::size_t size = static_cast<std::size_t>(written);
  if (compact.ends_with("==")) {
    size -= 2;
  } else if (compact.ends_with('=')) {
    size -= 1;
  }
  out.resize(size);
  return out;
}

// A null key, left by a failed parse, also gives false, so the callers need no check of their own.
bool isRsa(const Key& key) {
  return key && EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA;
}

Key privateKey(std::string_view base64) {
  auto der = fromBase64(base64);
  if (!der) {
    return nullptr;
  }
  // The d2i functions advance the pointer they are given, so they get a copy and the vector keeps
  // its own start.
  const unsigned char* p = der->data();
  Key key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size())));
  return isRsa(key) ? std::move(key) : nullptr;
}

Key publicKey(std::string_view base64) {
  auto der = fromBase64(base64);
  if (!der) {
    return nullptr;
  }
  const unsigned char* p = der->data();
  Key key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
  return isRsa(key) ? std::move(key) : nullptr;
}

bool isAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::string> signText(std::string_view text, std::string_view privateKeyBase64) {
  Key key = privateKey(privateKeyBase64);
  Context context(EVP_MD_CTX_new());
  if (!key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) {
    return std::nullopt;
  }
  // The first call has no buffer and only reports the largest size needed; the second signs and
  // sets length to the bytes really written. The encoding below must use that second value.
  std::size_t length = 0;
  if (EVP_DigestSign(context.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
    return std::nullopt;
  }
  std::vector<unsigned char> signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
    return std::nullopt;
  }
  // Every started group of three bytes takes four characters: a 256-byte signature gives 4 * 86 =
  // 344. EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
  std::string base64(4 * ((length + 2) / 3), '\0');
  base64.resize(
      static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                               signature.data(), static_cast<int>(length))));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // Of the characters Base64 uses, this changes "+" to "%2B", "/" to "%2F" and "=" to "%3D".
  for (const char c : base64) {
    if (isAlphanumeric(c)) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[static_cast<unsigned char>(c) >> 4];
      escaped += kHex[static_cast<unsigned char>(c) & 0x0f];
    }
  }
  return escaped;
}

// Expects plain Base64, not the escaped form signText returns, since "%" does not decode.
bool verifyText(std::string_view text, std::string_view signatureBase64,
                std::string_view publicKeyBase64) {
  Key key = publicKey(publicKeyBase64);
  auto signature = fromBase64(signatureBase64);
  Context context(EVP_MD_CTX_new());
  if (!key || !signature || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) {
    return false;
  }
  // OpenSSL returns 0 for a mismatch and may return a negative value for other errors, so only
  // exactly 1 counts as verified.
  return EVP_DigestVerify(context.get(), signature->data(), signature->size(),
                          reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
}

}  // namespace corvane::pay
