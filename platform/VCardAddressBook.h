#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/VCard.h"

namespace corvane::platform {

// The address book as one vCard file (RFC 6350), read for every call and
// rewritten atomically for every change, so that other programs may share
// it. A person matches a name when the name, compared without regard to
// case, is the person's display name, or begins it or one of its words
// (as phone address books search).
class VCardAddressBook final : public AddressBook {
 public:
  explicit VCardAddressBook(std::filesystem::path file);

  std::vector<ContactSummary> people() override;
  std::optional<ContactSummary> find(const std::string& name) override;
  bool add(const std::string& name, const std::string& phone, const std::string& email) override;
  bool remove(const std::string& name) override;
  bool modify(const std::string& name, const std::string& phone, const std::string& email) override;
  bool readable() override;
  std::string place() const override { return file_.string(); }

  // Whether `query` finds a person called `name` (see above).
  static bool nameMatches(const std::string& name, const std::string& query);

 private:
  enum class Reading { Missing, Unreadable, Read };
  // The cards of the file; a missing file reads as no cards.
  Reading read(std::vector<vcard::Card>& cards) const;
  bool save(const std::vector<vcard::Card>& cards) const;
  static std::vector<vcard::Card>::iterator firstMatch(std::vector<vcard::Card>& cards,
                                                       const std::string& name);

  std::filesystem::path file_;
};

}  // namespace corvane::platform
