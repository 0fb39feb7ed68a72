#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::jabber {

// `text` escaped for an XML attribute value or element text. Characters XML
// cannot carry at all (control characters other than tab, line feed and
// carriage return) are left out: one of them would end the whole stream.
std::string escapeXml(std::string_view text);

// The login digest: SHA-1 of the stream id followed by the password, as 40
// lower-case hexadecimal digits, the form servers compare.
std::string loginDigest(std::string_view streamId, std::string_view password);

// Standard Base64 with "=" padding and no line breaks.
std::string encodeBase64(std::string_view bytes);
// Absent when `text` is not Base64 (white space inside is allowed).
std::optional<std::string> decodeBase64(std::string_view text);

// The local part of an address when it belongs to `domain`
// ("bob@d/qmtr" → "bob"); any other address whole.
std::string nameOf(const std::string& address, const std::string& domain);

// A file name offered by a peer made safe to show and to save under: its
// last path component; absent when nothing usable is left ("", ".", "..").
std::optional<std::string> offeredFileName(std::string_view name);

}  // namespace corvane::jabber
