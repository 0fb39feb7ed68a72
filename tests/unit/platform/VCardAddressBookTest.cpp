/*
 * Checks the vCard reader and writer in memory, then the address book that keeps its people in a
 * vCard file. The book tests work in a temporary folder and often look at the file itself, as raw
 * text or through vcard::parse, to see what was really stored. Two rules run through them: a
 * change keeps the properties it does not concern, and a file that cannot be understood is left as
 * it is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/AtomicFile.h"
#include "platform/VCard.h"
#include "platform/VCardAddressBook.h"
#include "support/TempDir.h"

namespace corvane::platform {
namespace {

using testing::TempDir;

// Binary mode, so that the line ends given by the test reach the disk unchanged.
void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The substitute text keeps a missing file distinct from an empty one.
std::string readFile(const std::filesystem::path& file) {
  return base::readWholeFile(file).value_or("<missing>");
}

TEST(VCardTest, FoldedEscapedLinesReadBackAsWritten) {
  vcard::Card card;
  const std::string longName(40, 'x');
  const std::string chinese =
      "张伟张伟张伟张伟张伟张伟张伟张伟张伟张伟张伟张伟张伟";  // 3 bytes each
  card.properties.push_back({"", "FN", "", vcard::escapeText(chinese + longName)});
  // Holds the characters that vCard text must escape: semicolon, comma, backslash and line break.
  // Properties carry escaped values, so the test escapes before storing and unescapes after
  // reading.
  card.properties.push_back({"item1", "NOTE", "LANGUAGE=en", vcard::escapeText("a;b,c\\d\nnext")});
  const std::string text = vcard::write({card});
  // Every physical line fits in 75 octets and no UTF-8 character is split.
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    ASSERT_FALSE(line.empty());
    // A folded line begins with a space, so its content starts at index 1. Inside a UTF-8
    // character the bytes have the top bits 10, which the mask turns into 0x80. 张 is E5 BC A0: a
    // line may start with E5, which gives 0xC0, but not with BC.
    EXPECT_NE(static_cast<unsigned char>(line[line[0] == ' ' ? 1 : 0]) & 0xC0, 0x80) << line;
  }
  auto cards = vcard::parse(text);
  ASSERT_TRUE(cards.has_value());
  ASSERT_EQ(cards->size(), 1u);
  EXPECT_EQ(vcard::displayName((*cards)[0]), chinese + longName);
  const vcard::Property* note = (*cards)[0].first("NOTE");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->group, "item1");
  EXPECT_EQ(note->params, "LANGUAGE=en");
  EXPECT_EQ(vcard::unescapeText(note->value), "a;b,c\\d\nnext");
}

TEST(VCardTest, TextThatIsNotASequenceOfCardsIsRefused) {
  // No text is a valid sequence of no cards, which is different from a refusal.
  EXPECT_TRUE(vcard::parse("").has_value());
  // Bare line feeds and a blank line after the card are accepted.
  EXPECT_TRUE(vcard::parse("BEGIN:VCARD\nFN:A\nEND:VCARD\n\n").has_value());
  EXPECT_FALSE(vcard::parse("hello world\n").has_value());
  EXPECT_FALSE(vcard::parse("BEGIN:VCARD\nFN:A\n").has_value()) << "left open";
  EXPECT_FALSE(vcard::parse("FN:A\n").has_value()) << "outside a card";
  EXPECT_FALSE(vcard::parse("BEGIN:VCARD\nno colon here\nEND:VCARD\n").has_value());
}

TEST(VCardTest, NamesNumbersAndMailsAsPeopleSeeThem) {
  auto cards = vcard::parse(
      "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;Anna;;;\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\n"
      "TEL:+1-555-0199\r\nEND:VCARD\r\n");
  ASSERT_TRUE(cards.has_value());
  // N puts the family name before the given name, so the parts are swapped for display.
  EXPECT_EQ(vcard::displayName((*cards)[0]), "Anna Smith") << "N when FN is missing";
  // The first of the two numbers counts, and the tel: prefix of its URI form is dropped.
  EXPECT_EQ(vcard::firstPhone((*cards)[0]), "+1-555-0100");
  EXPECT_EQ(vcard::firstEmail((*cards)[0]), "");
  auto nameless = vcard::parse("BEGIN:VCARD\nEMAIL:a@b.c\nEND:VCARD\n");
  // A missing name is an empty optional, whereas a missing mail above is an empty string.
  EXPECT_FALSE(vcard::displayName((*nameless)[0]).has_value());
}

TEST(VCardAddressBookTest, NameMatching) {
  // A query has to match from the start of a word, whatever its case: smi finds Anna Smith, but
  // nna, which lies inside Anna, does not. An empty query finds nobody.
  struct Case {
    const char* name;
    const char* query;
    bool matches;
  } cases[] = {
      {"Anna Smith", "Anna Smith", true},
      {"Anna Smith", "anna", true},
      {"Anna Smith", "smi", true},
      {"Anna Smith", "nna", false},
      {"Anna Smith", "", false},
      {"张伟", "张伟", true},
      {"张伟", "张", true},
      {"Bob", "Bobby", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VCardAddressBook::nameMatches(c.name, c.query), c.matches)
        << c.name << " / " << c.query;
  }
}

class VCardAddressBookFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Neither folder exists at first, so the first save has to create them. The path is built from
  // dir, which must therefore be declared before it.
  std::filesystem::path file = dir / "Library/Contacts/contacts.vcf";
};

TEST_F(VCardAddressBookFileTest, AddedPeopleSurviveReopening) {
  {
    VCardAddressBook book(file);
    EXPECT_FALSE(book.readable()) << "no file yet";
    EXPECT_TRUE(book.people().empty());
    ASSERT_TRUE(book.add("张伟", "13800138000", "zw@example.cn"));
    ASSERT_TRUE(book.add("Li; Na", "", ""));
  }
  // The first book is gone by now, so everything found here was read from the file.
  VCardAddressBook reopened(file);
  EXPECT_TRUE(reopened.readable());
  auto found = reopened.find("张伟");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "张伟");
  EXPECT_EQ(found->phone, "13800138000");
  EXPECT_EQ(found->email, "zw@example.cn");
  ASSERT_EQ(reopened.people().size(), 2u);
  EXPECT_EQ(reopened.find("Li; Na")->name, "Li; Na");

  const std::string text = readFile(file);
  EXPECT_NE(text.find("TEL;TYPE=x-main:13800138000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EMAIL;TYPE=x-other:zw@example.cn\r\n"), std::string::npos) << text;
  // The name is not split: all of it goes into the given-name part, and the family part before it
  // stays empty.
  EXPECT_NE(text.find("N:;张伟;;;\r\n"), std::string::npos) << text;
  // The semicolon is escaped in the file, yet find above returns the plain name.
  EXPECT_NE(text.find("FN:Li\\; Na\r\n"), std::string::npos) << text;
}

TEST_F(VCardAddressBookFileTest, ModifyChangesNameNumberAndMailOnly) {
  writeFile(file,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nFN:Anna Smith\r\nN:Smith;Anna;;;\r\n"
            "ORG:Example Ltd\r\nTEL;TYPE=cell:111\r\nADR;TYPE=home:;;1 Main St;Town;;;\r\n"
            "TEL;TYPE=work:222\r\nEMAIL:old@example.com\r\nNOTE:keep me\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Other\r\nTEL:333\r\nEND:VCARD\r\n");
  VCardAddressBook book(file);
  ASSERT_TRUE(book.modify("Anna Smith", "999", "new@example.com"));

  auto cards = vcard::parse(readFile(file));
  ASSERT_TRUE(cards.has_value());
  ASSERT_EQ(cards->size(), 2u);
  const vcard::Card& changed = (*cards)[0];
  EXPECT_EQ(vcard::displayName(changed), "Anna Smith");
  int phones = 0;
  int mails = 0;
  for (const auto& p : changed.properties) {
    // The comparison counts as 0 or 1, so the sums are the numbers of phone and mail entries.
    phones += p.name == "TEL";
    mails += p.name == "EMAIL";
  }
  EXPECT_EQ(phones, 1) << "exactly the new number";
  EXPECT_EQ(mails, 1);
  EXPECT_EQ(vcard::firstPhone(changed), "999");
  // The old mail had no parameters, so this type comes from modify; add writes x-other instead.
  EXPECT_EQ(changed.first("EMAIL")->params, "TYPE=work");
  EXPECT_EQ(vcard::firstEmail(changed), "new@example.com");
  for (const char* kept : {"UID", "ORG", "ADR", "NOTE"}) {
    EXPECT_NE(changed.first(kept), nullptr) << kept << " lost";
  }
  // The semicolons separate the parts of an address, so escaping them while rewriting the card
  // would damage it.
  EXPECT_EQ(changed.first("ADR")->value, ";;1 Main St;Town;;;");
  EXPECT_EQ(vcard::firstPhone((*cards)[1]), "333") << "the other person is untouched";
}

TEST_F(VCardAddressBookFileTest, RemoveTakesTheFirstMatchOnly) {
  VCardAddressBook book(file);
  ASSERT_TRUE(book.add("Anna", "1", ""));
  ASSERT_TRUE(book.add("Anna", "2", ""));
  // Lower case matches both people; the number left over shows that the one added first was taken.
  ASSERT_TRUE(book.remove("anna"));
  ASSERT_EQ(book.people().size(), 1u);
  EXPECT_EQ(book.people()[0].phone, "2");
  const std::string before = readFile(file);
  EXPECT_FALSE(book.remove("Nobody"));
  EXPECT_FALSE(book.modify("Nobody", "1", "x"));
  // A search without a match must leave the file byte for byte as it was.
  EXPECT_EQ(readFile(file), before);
}

TEST_F(VCardAddressBookFileTest, ABookThatCannotBeReadIsNeverOverwritten) {
  const std::string foreign = "this is not a vCard file\nbut somebody's notes\n";
  writeFile(file, foreign);
  VCardAddressBook book(file);
  EXPECT_FALSE(book.readable());
  // A missing file is not readable either, but there add succeeds. Here it must refuse, because
  // saving would replace the foreign text with the new card.
  EXPECT_FALSE(book.add("Anna", "1", ""));
  EXPECT_FALSE(book.remove("Anna"));
  EXPECT_FALSE(book.find("Anna").has_value());
  EXPECT_EQ(readFile(file), foreign);
}

TEST_F(VCardAddressBookFileTest, SaveFailureIsReported) {
  writeFile(dir / "blocker", "a file where a folder should be");
  // The parent of this path is a regular file, so no folder can be made there, whatever rights the
  // test runs with.
  VCardAddressBook book(dir / "blocker" / "contacts.vcf");
  EXPECT_FALSE(book.add("Anna", "1", ""));
}

}  // namespace
}  // namespace corvane::platform
