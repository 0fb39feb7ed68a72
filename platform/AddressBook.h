#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// One person of the address book as the engine shows it: the display name
// (absent when the card has none), the first phone number and the first
// e-mail address ("" when the card has none).
struct ContactSummary {
  std::optional<std::string> name;
  std::string phone;
  std::string email;
};

// The user's address book. Every call reads the book afresh, so changes
// made by other programs are seen; every change is saved before it returns.
// A book that does not exist yet is empty and is created by the first
// change.
class AddressBook {
 public:
  virtual ~AddressBook() = default;

  // Everyone in the book, in its order.
  virtual std::vector<ContactSummary> people() = 0;
  // The first person whose name matches `name` (see VCardAddressBook).
  virtual std::optional<ContactSummary> find(const std::string& name) = 0;
  // Adds a person with `name` as first name, one main phone number and one
  // e-mail address labelled "other". False when it could not be saved.
  virtual bool add(const std::string& name, const std::string& phone, const std::string& email) = 0;
  // Removes the first person whose name matches. False when nobody matches
  // or the book could not be saved.
  virtual bool remove(const std::string& name) = 0;
  // Gives the first person whose name matches `name` as first name, `phone`
  // as only phone number (main) and `email` as only e-mail address (work);
  // everything else about the person stays. False when nobody matches or
  // the book could not be saved.
  virtual bool modify(const std::string& name, const std::string& phone,
                      const std::string& email) = 0;
  // Whether the book can be read at all (a missing book is not readable),
  // and where it lives, for messages to the author.
  virtual bool readable() = 0;
  virtual std::string place() const = 0;
};

}  // namespace corvane::platform
