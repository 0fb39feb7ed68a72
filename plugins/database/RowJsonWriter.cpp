#include "plugins/database/RowJsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace corvane {

namespace {

enum ByteClass : std::uint8_t {
  kCopy = 0,    // goes out as it is
  kEscape = 1,  // ASCII that needs an escape
  kHigh = 2,    // part of a multi-byte sequence: checked before it is copied
};

using ClassTable = std::array<std::uint8_t, 256>;

constexpr ClassTable makeClassTable(JsonQuoting quoting) {
  ClassTable table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 0x80) {
      table[c] = kHigh;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      table[c] = kEscape;
    } else if (quoting == JsonQuoting::ScriptString && (c == '\'' || c == '&' || c == 0x7F)) {
      table[c] = kEscape;
    }
  }
  return table;
}

constexpr ClassTable kPlainClasses = makeClassTable(JsonQuoting::Plain);
constexpr ClassTable kScriptClasses = makeClassTable(JsonQuoting::ScriptString);

constexpr size_t kGrowthFactor = 8;
// Room made before each row and each text value, enough for the numbers
// and member names of ordinary rows; larger rows fall back on the string's
// own growth.
constexpr size_t kRowRoom = 1024;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at `s`, or 0 when there is none.
size_t sequenceLength(const unsigned char* s, size_t available) {
  const unsigned char lead = s[0];
  size_t length;
  unsigned char minSecond = 0x80;
  unsigned char maxSecond = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      minSecond = 0xA0;  // overlong
    } else if (lead == 0xED) {
      maxSecond = 0x9F;  // surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      minSecond = 0x90;  // overlong
    } else if (lead == 0xF4) {
      maxSecond = 0x8F;  // above U+10FFFF
    }
  } else {
    return 0;
  }
  if (length > available || s[1] < minSecond || s[1] > maxSecond) {
    return 0;
  }
  for (size_t k = 2; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

// U+2028 and U+2029 are valid inside JSON strings but end a line in script
// source, so a script string carries them as \u escapes.
bool isScriptLineSeparator(const unsigned char* s, size_t length) {
  return length == 3 && s[0] == 0xE2 && s[1] == 0x80 && (s[2] == 0xA8 || s[2] == 0xA9);
}

// The JSON escape of an ASCII byte that JSON does not allow raw.
void appendJsonEscape(std::string& out, unsigned char c, std::string_view backslash,
                      std::string_view quote) {
  out += backslash;
  switch (c) {
    case '"':
      out += quote;
      return;
    case '\\':
      out += backslash;
      return;
    case '\n':
      out += 'n';
      return;
    case '\r':
      out += 'r';
      return;
    case '\t':
      out += 't';
      return;
    case '\b':
      out += 'b';
      return;
    case '\f':
      out += 'f';
      return;
    default: {
      const char hex[] = {'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      out.append(hex, sizeof hex);
      return;
    }
  }
}

}  // namespace

RowJsonWriter::RowJsonWriter(JsonQuoting quoting, const std::vector<std::string_view>& columnNames)
    : quoting_(quoting) {
  memberPrefixes_.reserve(columnNames.size());
  for (std::string_view name : columnNames) {
    out_.clear();
    out_ += ',';
    appendString(name);
    out_ += ':';
    memberPrefixes_.push_back(out_);
  }
  out_.clear();
  out_.reserve(4096);
  out_ += '[';
}

void RowJsonWriter::makeRoom(size_t bytes) {
  if (out_.capacity() - out_.size() >= bytes) {
    return;
  }
  // Unwritten capacity costs address space only, while every regrowth
  // copies the text and touches fresh pages: grow in big steps.
  out_.reserve(std::max(out_.size() + bytes, out_.capacity() * kGrowthFactor));
}

void RowJsonWriter::beginRow() {
  makeRoom(kRowRoom);
  if (!firstRow_) {
    out_ += ',';
  }
  firstRow_ = false;
  firstMember_ = true;
  out_ += '{';
}

void RowJsonWriter::endRow() {
  out_ += '}';
}

void RowJsonWriter::member(size_t column) {
  const std::string& prefix = memberPrefixes_[column];
  const size_t skipComma = firstMember_ ? 1 : 0;
  out_.append(prefix.data() + skipComma, prefix.size() - skipComma);
  firstMember_ = false;
}

void RowJsonWriter::integer(size_t column, std::int64_t value) {
  member(column);
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void RowJsonWriter::real(size_t column, double value) {
  if (std::isnan(value)) {
    return;  // SQLite stores NaN as NULL; no JSON number could carry it
  }
  member(column);
  if (std::isinf(value)) {
    out_ += value > 0 ? "1e999" : "-1e999";
    return;
  }
  // Shortest text that reads back as the same double.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void RowJsonWriter::text(size_t column, std::string_view value) {
  makeRoom(value.size() + kRowRoom);
  member(column);
  appendString(value);
}

void RowJsonWriter::appendString(std::string_view value) {
  const bool script = quoting_ == JsonQuoting::ScriptString;
  const ClassTable& classes = script ? kScriptClasses : kPlainClasses;
  // Inside a script string, every backslash of the JSON text is doubled and
  // its quotes are escaped.
  const std::string_view backslash = script ? "\\\\" : "\\";
  const std::string_view quote = script ? "\\\"" : "\"";
  const auto* s = reinterpret_cast<const unsigned char*>(value.data());
  const size_t n = value.size();

  out_ += quote;
  size_t runStart = 0;
  size_t i = 0;
  while (i < n) {
    const std::uint8_t byteClass = classes[s[i]];
    if (byteClass == kCopy) {
      ++i;
      continue;
    }
    size_t length = 0;
    if (byteClass == kHigh) {
      length = sequenceLength(s + i, n - i);
      if (length != 0 && !(script && isScriptLineSeparator(s + i, length))) {
        i += length;
        continue;
      }
    }
    out_.append(value.data() + runStart, i - runStart);
    if (byteClass == kHigh) {
      if (length == 0) {
        out_ += kReplacementCharacter;
        i += 1;
      } else {
        out_ += s[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        i += length;
      }
    } else {
      const unsigned char c = s[i];
      if (c == '\'' || c == '&') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c == 0x7F) {
        out_ += "\\x7F";
      } else {
        appendJsonEscape(out_, c, backslash, quote);
      }
      i += 1;
    }
    runStart = i;
  }
  out_.append(value.data() + runStart, n - runStart);
  out_ += quote;
}

std::string RowJsonWriter::finish() {
  out_ += ']';
  return std::move(out_);
}

}  // namespace corvane
