/*
 * Keeps contacts in a vCard file and holds no cards between calls. Each operation on people loads
 * the whole file through read() into a local vector, and lookups go through firstMatch(), which
 * takes the earliest card whose display name matches. Changes are made to that vector and then
 * written back whole by save(), so nothing reaches the disk if a step before it fails. Queries
 * treat a missing or unreadable file as an empty book, while the changing methods look at the
 * Reading result first.
 */
#include "platform/VCardAddressBook.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/AtomicFile.h"

namespace corvane::platform {
namespace {

using vcard::Card;
using vcard::Property;

// ASCII case folding; other characters are compared as they are.
std::string folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

ContactSummary summaryOf(const Card& card) {
  return ContactSummary{vcard::displayName(card), vcard::firstPhone(card), vcard::firstEmail(card)};
}

// The lines that make `name` the person's name: the display name and a
// first name with no other name parts.
void setName(Card& card, const std::string& name) {
  // Escaping keeps a comma or semicolon in the name from being read as a separator. N has five
  // components with the family name first, so "Ann" becomes ";Ann;;;": empty family name, given
  // name "Ann", three empty parts.
  card.replaceOrAppend(Property{"", "FN", "", vcard::escapeText(name)});
  card.replaceOrAppend(Property{"", "N", "", ";" + vcard::escapeText(name) + ";;;"});
}

void setPhoneAndEmail(Card& card, const std::string& phone, const std::string& email,
                      const std::string& emailType) {
  // All old numbers and addresses go, not just the first, so the card ends up with exactly one TEL
  // and one EMAIL, even when the new values are empty.
  card.removeAll("TEL");
  card.removeAll("EMAIL");
  card.properties.push_back(Property{"", "TEL", "TYPE=x-main", vcard::escapeText(phone)});
  card.properties.push_back(Property{"", "EMAIL", "TYPE=" + emailType, vcard::escapeText(email)});
}

}  // namespace

VCardAddressBook::VCardAddressBook(std::filesystem::path file) : file_(std::move(file)) {}

bool VCardAddressBook::nameMatches(const std::string& name, const std::string& query) {
  if (query.empty()) {
    return false;
  }
  const std::string haystack = folded(name);
  const std::string needle = folded(query);
  // Tries the query at the start of the name and after each space. For "Ann Lee" and "le",
  // position 0 gives "an", the space is at 3, and position 4 gives "le", a match; "nn" finds
  // nothing. A query may span words, as "ann l" does.
  for (size_t at = 0; at < haystack.size();) {
    if (haystack.compare(at, needle.size(), needle) == 0) {
      return true;
    }
    const size_t space = haystack.find(' ', at);
    if (space == std::string::npos) {
      break;
    }
    at = space + 1;
  }
  return false;
}

VCardAddressBook::Reading VCardAddressBook::read(std::vector<Card>& cards) const {
  // Cleared first so that any result other than Read leaves the vector empty, which people() and
  // find() rely on when they ignore the result.
  cards.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) {
    // Missing is reported only when the check itself succeeded, because add() starts a new book on
    // Missing but refuses on Unreadable.
    return ec ? Reading::Unreadable : Reading::Missing;
  }
  auto text = base::readWholeFile(file_);
  if (!text) {
    return Reading::Unreadable;
  }
  auto parsed = vcard::parse(*text);
  if (!parsed) {
    return Reading::Unreadable;
  }
  cards = std::move(*parsed);
  return Reading::Read;
}

bool VCardAddressBook::save(const std::vector<Card>& cards) const {
  std::error_code ec;
  // A bare file name has no parent directory to create. The returned result is that of the write
  // alone.
  if (file_.has_parent_path()) {
    std::filesystem::create_directories(file_.parent_path(), ec);
  }
  return base::writeFileAtomically(file_, vcard::write(cards));
}

std::vector<Card>::iterator VCardAddressBook::firstMatch(std::vector<Card>& cards,
                                                         const std::string& name) {
  return std::find_if(cards.begin(), cards.end(), [&](const Card& card) {
    const auto display = vcard::displayName(card);
    // A card without a display name can never match.
    return display && nameMatches(*display, name);
  });
}

std::vector<ContactSummary> VCardAddressBook::people() {
  std::vector<Card> cards;
  read(cards);
  std::vector<ContactSummary> out;
  out.reserve(cards.size());
  for (const Card& card : cards) {
    out.push_back(summaryOf(card));
  }
  return out;
}

std::optional<ContactSummary> VCardAddressBook::find(const std::string& name) {
  std::vector<Card> cards;
  read(cards);
  auto match = firstMatch(cards, name);
  if (match == cards.end()) {
    return std::nullopt;
  }
  return summaryOf(*match);
}

bool VCardAddressBook::add(const std::string& name, const std::string& phone,
                           const std::string& email) {
  std::vector<Card> cards;
  // A book that exists but cannot be read is never overwritten.
  if (read(cards) == Reading::Unreadable) {
    return false;
  }
  Card card;
  // RFC 6350 wants VERSION directly after BEGIN, so it goes in before the other properties.
  card.properties.push_back(Property{"", "VERSION", "", "4.0"});
  setName(card, name);
  setPhoneAndEmail(card, phone, email, "x-other");
  cards.push_back(std::move(card));
  return save(cards);
}

bool VCardAddressBook::remove(const std::string& name) {
  std::vector<Card> cards;
  if (read(cards) != Reading::Read) {
    return false;
  }
  auto match = firstMatch(cards, name);
  if (match == cards.end()) {
    return false;
  }
  // Only the first match is removed; other people matching the same name stay.
  cards.erase(match);
  return save(cards);
}

bool VCardAddressBook::modify(const std::string& name, const std::string& phone,
                              const std::string& email) {
  std::vector<Card> cards;
  if (read(cards) != Reading::Read) {
    return false;
  }
  auto match = firstMatch(cards, name);
  if (match == cards.end()) {
    return false;
  }
  setName(*match, name);
  setPhoneAndEmail(*match, phone, email, "work");
  return save(cards);
}

bool VCardAddressBook::readable() {
  std::vector<Card> cards;
  // A missing file also gives false here, although add() would create it.
  return read(cards) == Reading::Read;
}

}  // namespace corvane::platform
