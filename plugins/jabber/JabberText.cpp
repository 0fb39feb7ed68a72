/*
 * Text helpers for the chat client: XML escaping, the login digest, Base64 both ways, and the
 * trimming of addresses and offered file names. They keep no state and may be called in any order.
 * Malformed Base64 and unusable file names give an absent value, not an exception, so callers must
 * test for it before use.
 */
#include "plugins/jabber/JabberText.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace corvane::jabber {

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the & of an inserted reference is not escaped again: a&b gives
  // a&amp;b.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Written as references: a parser turns them into spaces inside
      // attributes and a carriage return before a line feed into nothing.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        // char may be signed; without the cast the bytes of non-ASCII UTF-8 would compare as
        // negative and be dropped.
        if (static_cast<unsigned char>(c) >= 0x20) {
          out += c;
        }
    }
  }
  return out;
}

std::string loginDigest(std::string_view streamId, std::string_view password) {
  std::string input;
  input.reserve(streamId.size() + password.size());
  input.append(streamId);
  input.append(password);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * SHA_DIGEST_LENGTH);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: byte 0xaf gives a, then f.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

std::string encodeBase64(std::string_view bytes) {
  // Four characters for each started group of three bytes: 4 bytes give 8. EVP_EncodeBlock also
  // writes a closing zero, which falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      compact += c;
    }
  }
  if (compact.size() % 4 != 0) {
    return std::nullopt;
  }
  // Padding only at the end, at most two; everything else from the
  // alphabet (EVP_DecodeBlock would take some of these for data).
  const std::size_t firstPad = compact.find('=');
  // ab== passes; a=== fails because more than one character follows the first =, and ab=c fails
  // because a letter follows the padding.
  if (firstPad != std::string::npos &&
      (firstPad + 2 < compact.size() ||
       compact.find_first_not_of('=', firstPad) != std::string::npos)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < compact.size() && i != firstPad; ++i) {
    const char c = compact[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '/')) {
      return std::nullopt;
    }
  }
  if (compact.empty()) {
    return std::string();
  }
  std::string out(3 * compact.size() / 4, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(compact.data()),
                                      static_cast<int>(compact.size()));
  if (written < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the padding as data; the padding says how much
  // of the last group is real.
  std::size_t size = static_cast<std::size_t>(written);
  // TQ== decodes to three counted bytes; two are padding, which leaves the single byte M.
  const std::size_t padding = compact.ends_with("==") ? 2 : (compact.ends_with('=') ? 1 : 0);
  if (padding > size) {
    return std::nullopt;
  }
  size -= padding;
  out.resize(size);
  return out;
}

std::string nameOf(const std::string& address, const std::string& domain) {
  const std::size_t at = address.find('@' + domain);
  // With an empty domain the search would match at a bare @ sign, so the address is returned
  // unchanged.
  if (at == std::string::npos || domain.empty()) {
    return address;
  }
  return address.substr(0, at);
}

std::optional<std::string> offeredFileName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // Both separators count whatever the platform: a/b\c.txt gives c.txt, and a name ending in a
  // separator leaves nothing and is refused below.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  if (name.empty() || name == "." || name == "..") {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace corvane::jabber
