/*
 * Checks the text helpers of the Jabber plugin with fixed examples: the log-in digest, Base64,
 * names of offered files and short names for addresses. The last test joins two halves, feeding
 * stanzas built from awkward values into the stanza reader and comparing what comes out with what
 * went in.
 */
#include "plugins/jabber/JabberText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/jabber/JabberStanzas.h"
#include "plugins/jabber/StanzaReader.h"

namespace corvane::jabber {
namespace {

TEST(JabberTextTest, DigestIsLowerCaseHexSha1OfIdThenPassword) {
  // SHA-1("abc") from FIPS 180.
  EXPECT_EQ(loginDigest("ab", "c"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Long inputs hash the same way; nothing is cut at a fixed buffer size.
  const std::string id(40, 'i');
  const std::string password(40, 'p');
  // Id and password make 80 bytes, more than one 64-byte SHA-1 block. Cutting the password to nine
  // characters must change the digest, which shows that its tail counts.
  EXPECT_NE(loginDigest(id, password), loginDigest(id, password.substr(0, 9)));
  EXPECT_EQ(loginDigest(id, password).size(), 40u);
}

TEST(JabberTextTest, Base64RoundTripsEveryTailLength) {
  std::string bytes;
  for (int n = 0; n < 600; ++n) {
    const std::string encoded = encodeBase64(bytes);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    const auto back = decodeBase64(encoded);
    ASSERT_TRUE(back.has_value()) << n;
    ASSERT_EQ(*back, bytes) << n;
    // One byte is added per pass, so lengths 0 to 599 are tried. The factor 37 is odd, so the
    // values run through all 256 bytes, zero included.
    bytes += static_cast<char>((n * 37) & 0xff);
  }
  EXPECT_EQ(encodeBase64("hi!"), "aGkh");
  EXPECT_EQ(decodeBase64("aG\nk=").value_or("?"), "hi");
  // In turn: a length that is no multiple of four, a character outside the alphabet, padding
  // alone, and data after padding.
  for (const char* bad : {"abc", "a*==", "====", "ab=c"}) {
    EXPECT_FALSE(decodeBase64(bad).has_value()) << bad;
  }
}

TEST(JabberTextTest, OfferedFileNamesNeverLeaveTheirFolder) {
  struct Case {
    std::string offered;
    std::optional<std::string> name;
  };
  // Both kinds of slash separate folders, and only the last part is kept. Nothing is returned if
  // that part is empty, a dot name or contains a NUL.
  const std::vector<Case> cases = {
      {"photo.jpg", "photo.jpg"},
      {"../../etc/passwd", "passwd"},
      {"/abs/dir/a b.txt", "a b.txt"},
      {"C:\\x\\y.doc", "y.doc"},
      {"..", std::nullopt},
      {"dir/..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"dir/", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offeredFileName(c.offered), c.name) << c.offered;
  }
}

TEST(JabberTextTest, AddressesOfTheDomainGiveTheirName) {
  EXPECT_EQ(nameOf("bob@d.test/qmtr", "d.test"), "bob");
  // An address of another domain is kept whole, resource included, so it cannot be mistaken for a
  // local name.
  EXPECT_EQ(nameOf("bob@other/qmtr", "d.test"), "bob@other/qmtr");
  EXPECT_EQ(nameOf("d.test", "d.test"), "d.test");
}

TEST(JabberTextTest, HostileValuesStayInsideTheirStanza) {
  // Whatever a page sends, the stanza parses as one element whose values
  // are what the page gave (control characters XML cannot carry left out).
  const std::string hostile = "a'\"<b>&amp;</message><x/>\x01\x1f\ttab\nlf";
  const std::string expected = "a'\"<b>&amp;</message><x/>\ttab\nlf";
  StanzaReader reader;
  // The reader has to be inside an open stream before it reports stanzas, and it stays there for
  // the second one below.
  reader.feed("<stream:stream xmlns:stream='s'>");
  auto result = reader.feed(stanza::message(hostile + "@d", 1, hostile));
  ASSERT_TRUE(result.wellFormed);
  ASSERT_EQ(result.events.size(), 1u);
  const XmlElement& message = result.events[0].element;
  EXPECT_EQ(message.attribute("to"), expected + "@d");
  EXPECT_EQ(message.attribute("id"), "m_1");
  ASSERT_NE(message.child("body"), nullptr);
  EXPECT_EQ(message.child("body")->text, expected);
  ASSERT_NE(message.child("x"), nullptr);
  EXPECT_NE(message.child("x")->child("composing"), nullptr);

  result = reader.feed(stanza::fileOffer(3, "b@d/qmtr", "9", hostile, 12));
  ASSERT_TRUE(result.wellFormed);
  ASSERT_EQ(result.events.size(), 1u);
  const XmlElement* file = result.events[0].element.child("si")->child("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->attribute("name"), expected);
}

}  // namespace
}  // namespace corvane::jabber
