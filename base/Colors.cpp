// Colour texts written by page script and configuration files.
#include <algorithm>
#include <cctype>

#include "base/BUtility.h"
#include "base/HexDigit.h"

namespace corvane {

namespace {

// Reads the leading hex digits of `digits`, as a C hex conversion does:
// reading stops at the first character that is not a hex digit.
std::uint8_t leadingHex(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    int digit = base::hexDigitValue(c);
    if (digit < 0) {
      break;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint8_t>(value);
}

bool isSpaceOrNewline(unsigned char c) {
  return std::isspace(c) != 0;
}

}  // namespace

std::array<std::uint8_t, 4> BUtility::bgColorFromNSString(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    return {0xFF, 0xFF, 0xFF, 0xFF};
  }
  const std::string_view colour = *text;
  if (colour.size() == 7) {
    return {leadingHex(colour.substr(1, 2)), leadingHex(colour.substr(3, 2)),
            leadingHex(colour.substr(5, 2)), 0xFF};
  }
  if (colour.size() == 4) {
    auto doubled = [&](size_t at) {
      const char digits[2] = {colour[at], colour[at]};
      return leadingHex(std::string_view(digits, 2));
    };
    return {doubled(1), doubled(2), doubled(3), 0xFF};
  }

  // The functional forms "rgb(r,g,b)" and "rgba(r,g,b,a)", read loosely:
  // digits build the current component, a separator moves on, anything
  // else is skipped. Components nothing reaches stay 0.
  std::array<std::uint8_t, 4> components = {0, 0, 0, 0};
  size_t current = 0;
  for (char c : colour) {
    if (c >= '0' && c <= '9') {
      components[current] = static_cast<std::uint8_t>(components[current] * 10 + (c - '0'));
    } else if (c == ',' || c == ')') {
      if (++current == components.size()) {
        break;
      }
    }
  }
  return components;
}

RgbaColor BUtility::colorWithHexString(const std::string& text) {
  const RgbaColor black{0, 0, 0, 1};
  auto first = std::find_if_not(text.begin(), text.end(), [](char c) {
    return isSpaceOrNewline(static_cast<unsigned char>(c));
  });
  auto last = std::find_if_not(text.rbegin(), text.rend(), [](char c) {
                return isSpaceOrNewline(static_cast<unsigned char>(c));
              }).base();
  std::string digits = first < last ? std::string(first, last) : std::string();
  std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  if (digits.size() <= 5) {
    return black;
  }
  if (digits.starts_with("0X")) {
    digits.erase(0, 2);
  }
  if (digits.starts_with("#")) {
    digits.erase(0, 1);
  }
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(),
                                         [](char c) { return base::hexDigitValue(c) >= 0; })) {
    return black;
  }
  auto channel = [&](size_t at) {
    return leadingHex(std::string_view(digits).substr(at, 2)) / 255.0;
  };
  return RgbaColor{channel(0), channel(2), channel(4), 1.0};
}

}  // namespace corvane
