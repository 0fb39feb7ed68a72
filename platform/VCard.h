#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::vcard {

// One content line of a card (RFC 6350 section 3.3), kept as read so that
// properties the engine does not understand are written back unchanged.
struct Property {
  std::string group;   // "" when the line has none
  std::string name;    // upper case, e.g. "TEL"
  std::string params;  // the raw parameter text after the name, without the leading ';'
  std::string value;   // the raw (still escaped) value
};

struct Card {
  std::vector<Property> properties;  // without BEGIN and END

  // The first property called `name` (upper case); null when none.
  const Property* first(std::string_view name) const;
  // Removes every property called `name`.
  void removeAll(std::string_view name);
  // Puts a property in place of the first one called `name`, or at the end.
  void replaceOrAppend(Property property);
};

// Reads a vCard stream: unfolds lines, splits them into properties and
// cards. Absent when the text is not a sequence of cards (text outside
// BEGIN:VCARD / END:VCARD, a card left open), so that such a file is never
// rewritten from a partial reading.
std::optional<std::vector<Card>> parse(std::string_view text);
// Writes cards with CRLF line ends, folding lines longer than 75 octets
// without splitting a UTF-8 character.
std::string write(const std::vector<Card>& cards);

// Text values: escaping and unescaping of "\\", ",", ";" and new lines.
std::string escapeText(std::string_view text);
std::string unescapeText(std::string_view text);
// The components of a structured value (N, ADR), split at unescaped ';'
// and unescaped.
std::vector<std::string> splitComponents(std::string_view value);

// The person's display name: FN, else the given and family names of N;
// absent when the card names nobody.
std::optional<std::string> displayName(const Card& card);
// The first TEL as the number alone (a "tel:" address loses its scheme);
// "" when none.
std::string firstPhone(const Card& card);
std::string firstEmail(const Card& card);

}  // namespace corvane::platform::vcard
