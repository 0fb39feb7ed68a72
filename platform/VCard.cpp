/*
 * Reads vCard text into cards of properties and writes them back, with helpers that pull a name,
 * phone or e-mail out of a card. parse() joins folded lines, splits each into group, name,
 * parameters and value, and collects them between BEGIN and END. Values stay in their escaped form
 * inside a Property: the display helpers unescape on reading, and write() emits values unchanged,
 * so text put into a card has to go through escapeText() first.
 */
#include "platform/VCard.h"

#include <algorithm>
#include <cctype>

namespace corvane::platform::vcard {
namespace {

// Counted in bytes, without the line break.
constexpr size_t kFoldOctets = 75;

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Splits the stream into logical lines: CRLF or LF ends a line, and a line
// starting with a space or a tab continues the previous one.
std::vector<std::string> unfold(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line =
        text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
      // Only the one folding character is dropped; further blanks belong to the value. Joining
      // bytes also restores a UTF-8 character that was split by a fold.
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

// "group.NAME;params:value"; the colon that ends the name and parameters is
// the first one outside double quotes.
std::optional<Property> splitLine(const std::string& line) {
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  // A line with no colon outside quotes, or with nothing before it, is no property, and parse()
  // then rejects the whole text.
  if (colon == std::string::npos || colon == 0) {
    return std::nullopt;
  }
  std::string head = line.substr(0, colon);
  Property property;
  property.value = line.substr(colon + 1);
  const size_t semicolon = head.find(';');
  std::string name = head.substr(0, semicolon);
  if (semicolon != std::string::npos) {
    property.params = head.substr(semicolon + 1);
  }
  // For example "item1.tel;TYPE=cell:5" gives group "item1", name "TEL", params "TYPE=cell" and
  // value "5".
  if (const size_t dot = name.find('.'); dot != std::string::npos) {
    property.group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  // Upper case here lets the lookups in Card compare names exactly; callers must pass upper-case
  // names.
  property.name = upper(name);
  return property;
}

// Writes one logical line in pieces of at most 75 bytes. A line of 200 ASCII bytes is cut into 75,
// 74 and 51, the last two each behind a space that unfold() removes again.
void appendFolded(std::string& out, const std::string& line) {
  size_t at = 0;
  size_t limit = kFoldOctets;
  while (line.size() - at > limit) {
    size_t cut = at + limit;
    // Never between the bytes of one UTF-8 character.
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    out.append(line, at, cut - at);
    out += "\r\n ";
    at = cut;
    limit = kFoldOctets - 1;  // the continuation's leading space counts
  }
  out.append(line, at, std::string::npos);
  out += "\r\n";
}

std::string lineOf(const Property& property) {
  std::string line;
  if (!property.group.empty()) {
    line = property.group + ".";
  }
  line += property.name;
  if (!property.params.empty()) {
    line += ";" + property.params;
  }
  return line + ":" + property.value;
}

}  // namespace

// The pointer refers into `properties`, so adding or removing properties can invalidate it.
const Property* Card::first(std::string_view name) const {
  for (const Property& property : properties) {
    if (property.name == name) {
      return &property;
    }
  }
  return nullptr;
}

void Card::removeAll(std::string_view name) {
  std::erase_if(properties, [&](const Property& property) { return property.name == name; });
}

// The first property of that name is replaced in its place, group and parameters included; later
// ones of the same name stay.
void Card::replaceOrAppend(Property property) {
  for (Property& existing : properties) {
    if (existing.name == property.name) {
      existing = std::move(property);
      return;
    }
  }
  properties.push_back(std::move(property));
}

// All or nothing: one malformed line, a nested or unclosed card, or a property outside a card
// discards every card. Empty text is valid and gives an empty list.
std::optional<std::vector<Card>> parse(std::string_view text) {
  std::vector<Card> cards;
  std::optional<Card> open;
  for (const std::string& line : unfold(text)) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    auto property = splitLine(line);
    if (!property) {
      return std::nullopt;
    }
    // An upper-case copy for the comparisons only; the stored value keeps its case.
    const std::string value = upper(property->value);
    if (property->name == "BEGIN" && value == "VCARD") {
      if (open) {
        return std::nullopt;
      }
      open.emplace();
    } else if (property->name == "END" && value == "VCARD") {
      if (!open) {
        return std::nullopt;
      }
      cards.push_back(std::move(*open));
      // Moving the card out leaves the optional engaged, so without the reset the next BEGIN would
      // count as nested.
      open.reset();
    } else if (open) {
      open->properties.push_back(std::move(*property));
    } else {
      return std::nullopt;
    }
  }
  if (open) {
    return std::nullopt;
  }
  return cards;
}

std::string write(const std::vector<Card>& cards) {
  std::string out;
  for (const Card& card : cards) {
    out += "BEGIN:VCARD\r\n";
    for (const Property& property : card.properties) {
      appendFolded(out, lineOf(property));
    }
    out += "END:VCARD\r\n";
  }
  return out;
}

std::string escapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ',':
        out += "\\,";
        break;
      case ';':
        out += "\\;";
        break;
      case '\n':
        out += "\\n";
        break;
      // Carriage returns are dropped, so CRLF in the text becomes a single escaped newline.
      case '\r':
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += (next == 'n' || next == 'N') ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at unescaped semicolons and only then unescapes each part, so "a\;b;c" gives "a;b" and
// "c". An empty value still gives one empty part.
std::vector<std::string> splitComponents(std::string_view value) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ';') {
      parts.push_back(unescapeText(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(unescapeText(value.substr(start)));
  return parts;
}

// Prefers a non-empty FN, else builds the name from N, which stores the family name first:
// "Family;Given" becomes "Given Family". Absent when both yield nothing.
std::optional<std::string> displayName(const Card& card) {
  if (const Property* fn = card.first("FN"); fn != nullptr) {
    std::string name = unescapeText(fn->value);
    if (!name.empty()) {
      return name;
    }
  }
  if (const Property* n = card.first("N"); n != nullptr) {
    const auto parts = splitComponents(n->value);
    const std::string family = !parts.empty() ? parts[0] : "";
    const std::string given = parts.size() > 1 ? parts[1] : "";
    std::string name = given;
    if (!family.empty()) {
      name += (name.empty() ? "" : " ") + family;
    }
    if (!name.empty()) {
      return name;
    }
  }
  return std::nullopt;
}

std::string firstPhone(const Card& card) {
  const Property* tel = card.first("TEL");
  if (tel == nullptr) {
    return "";
  }
  std::string value = unescapeText(tel->value);
  // The value may be a URI; its "tel:" prefix is cut in any letter case, leaving the number.
  if (value.size() >= 4 && upper(value.substr(0, 4)) == "TEL:") {
    value.erase(0, 4);
  }
  return value;
}

std::string firstEmail(const Card& card) {
  const Property* email = card.first("EMAIL");
  return email != nullptr ? unescapeText(email->value) : "";
}

}  // namespace corvane::platform::vcard
