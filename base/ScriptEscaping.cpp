// Escaping of data placed in evaluated script, and percent-decoding of
// command arguments.
#include <cstdio>

#include "base/BUtility.h"
#include "base/HexDigit.h"
#include "base/Utf8.h"

namespace corvane {

namespace {

void appendHexEscape(std::string& out, unsigned value, int digits) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, digits == 2 ? "\\x%02X" : "\\u%04X", value);
  out += buffer;
}

}  // namespace

std::optional<std::string> BUtility::getTransferredString(std::string_view bytes) {
  std::string out;
  if (bytes.empty() || !appendTransferredString(out, bytes)) {
    return std::nullopt;
  }
  return out;
}

bool BUtility::appendTransferredString(std::string& out, std::string_view bytes) {
  if (!base::isValidUtf8(bytes)) {
    return false;
  }
  out.reserve(out.size() + bytes.size() + bytes.size() / 8 + 8);
  // Runs of bytes that need nothing are copied whole: answers run to
  // megabytes and are mostly such runs.
  size_t run = 0;
  auto endRun = [&](size_t at) { out.append(bytes.data() + run, at - run); };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool plain = byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '&' && byte != '\'' &&
                       byte != '\\' && byte != 0xE2;
    if (plain) {
      continue;
    }
    endRun(i);
    run = i + 1;
    switch (byte) {
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '"':
      case '&':
      case '\'':
      case '\\':
        out += '\\';
        out += static_cast<char>(byte);
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      appendHexEscape(out, byte, 2);
    } else if (i + 2 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(bytes[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(bytes[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 end a line inside script source.
      appendHexEscape(out, static_cast<unsigned char>(bytes[i + 2]) == 0xA8 ? 0x2028 : 0x2029, 4);
      i += 2;
      run = i + 1;
    } else {
      // Another character that starts with 0xE2 goes as it is.
      run = i;
    }
  }
  endRun(bytes.size());
  return true;
}

std::optional<std::string> BUtility::unescapePercent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = base::hexDigitValue(text[i + 1]);
      int low = base::hexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  if (!base::isValidUtf8(out)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace corvane
