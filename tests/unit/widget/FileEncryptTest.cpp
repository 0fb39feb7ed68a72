/*
 * Tests the cipher for protected pages and the reader that opens them. PageCipher holds a key and
 * a starting table of 256 entries; protectedForm encodes a text and appends a 17-byte trailer, and
 * decode_by_userkey reverses this only when the trailer is present. FileEncrypt uses one cipher
 * set for the whole class through setPageCipher, so it must be set before a protected file is
 * read. The fixture sets it before each of its tests and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "support/TempDir.h"
#include "widget/FileEncrypt.h"

namespace corvane {
namespace {

// Iterating as unsigned char matters: a byte of 0x80 or more could otherwise be negative and index
// outside the digit table.
std::string hexOf(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

// A cipher like a build's: a long key with tabs and a shuffled table.
PageCipher buildLikeCipher() {
  // Collects 512 hex digits, two for each table entry.
  std::string state;
  for (int i = 0; i < 256; ++i) {
    static const char* digits = "0123456789abcdef";
    // For example, i = 0 gives 13, written "0d", and i = 1 gives 180, written "b4".
    const int value = (i * 167 + 13) % 256;  // 167 is odd: a permutation
    state += digits[value >> 4];
    state += digits[value & 0xF];
  }
  auto cipher = PageCipher::fromSettings("k3y\twith\ttabs,.;punct!", state);
  EXPECT_TRUE(cipher);
  return *cipher;
}

// RC4 starts from the table 0, 1, 2 and so on to 255, so with that table the result can be held
// against a well-known test vector.
TEST(PageCipherTest, WithTheAscendingTableItIsPublishedRc4) {
  PageCipher rc4;
  rc4.key = "Key";
  std::iota(rc4.initialState.begin(), rc4.initialState.end(), 0);
  const std::string sealed = protectedForm("Plaintext", rc4);
  // "Plaintext" has nine bytes and a stream cipher keeps the length, so the trailer starts at
  // offset 9.
  EXPECT_EQ(hexOf(sealed.substr(0, 9)), "BBF316E8D940AF0AD3");
  EXPECT_EQ(sealed.substr(9), kProtectedTrailer);
}

TEST(PageCipherTest, DecodingGivesTheTextBackAndEncodingItAgainTheFile) {
  const PageCipher cipher = buildLikeCipher();
  const std::string text = "<html><body>秘密 page\n</body></html>";
  const std::string sealed = protectedForm(text, cipher);
  // Fatal on mismatch, because the comparisons below rely on these sizes.
  ASSERT_EQ(sealed.size(), text.size() + 17);
  EXPECT_EQ(sealed.find("page"), std::string::npos);
  std::string out(sealed.size(), '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  // The return value is the length of the text without the trailer, so the last 17 bytes of the
  // output buffer are not part of it.
  EXPECT_EQ(decode_by_userkey(in, sealed.size(), to, cipher), text.size());
  EXPECT_EQ(out.substr(0, text.size()), text);
  EXPECT_EQ(protectedForm(out.substr(0, text.size()), cipher), sealed);
  // Without the trailer nothing is decoded and the output stays as it was.
  std::string untouched(text.size(), 'u');
  // With no trailer, the full input length comes back; a caller has to check for the trailer
  // itself to know whether the buffer was filled.
  EXPECT_EQ(decode_by_userkey(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              reinterpret_cast<unsigned char*>(untouched.data()), cipher),
            text.size());
  EXPECT_EQ(untouched, std::string(text.size(), 'u'));
  // Another table opens nothing readable.
  PageCipher other = cipher;
  // Swapping two entries keeps the table a valid permutation, so only its order differs.
  std::swap(other.initialState[0], other.initialState[1]);
  std::string wrong(sealed.size(), '\0');
  decode_by_userkey(in, sealed.size(), reinterpret_cast<unsigned char*>(wrong.data()), other);
  EXPECT_NE(wrong.substr(0, text.size()), text);
}

// A table needs all 256 values exactly once in hex, and the key must not be empty. Each refused
// setting breaks one of these rules.
TEST(PageCipherTest, SettingsMustNameAPermutation) {
  const std::string ascending = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) {
      static const char* digits = "0123456789abcdef";
      s += digits[i >> 4];
      s += digits[i & 0xF];
    }
    return s;
  }();
  EXPECT_TRUE(PageCipher::fromSettings("k", ascending));
  EXPECT_FALSE(PageCipher::fromSettings("", ascending));
  // Dropping the first two digits leaves 255 entries.
  EXPECT_FALSE(PageCipher::fromSettings("k", ascending.substr(2)));
  std::string repeated = ascending;
  repeated.replace(2, 2, "00");  // 0 twice, 1 never
  EXPECT_FALSE(PageCipher::fromSettings("k", repeated));
  std::string notHex = ascending;
  // Position 5 is the second digit of the third entry, which turns "02" into "0g".
  notHex[5] = 'g';
  EXPECT_FALSE(PageCipher::fromSettings("k", notHex));
}

// The cipher is shared by all readers, so clearing it in TearDown keeps it from reaching later
// tests.
class FileEncryptTest : public ::testing::Test {
 protected:
  void SetUp() override { FileEncrypt::setPageCipher(buildLikeCipher()); }
  void TearDown() override { FileEncrypt::setPageCipher(std::nullopt); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  }

  testing::TempDir folder;
};

TEST_F(FileEncryptTest, ReadsPlainAndProtectedFilesAlike) {
  const PageCipher cipher = buildLikeCipher();
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> extra;
    std::optional<std::string> text;
  };
  // The short file is smaller than the trailer and must be taken as plain. The explicit length 12
  // keeps the zero byte inside the string, and the decoded text then ends at that byte. Extra text
  // is appended after decoding, so "<p>" and "x</p>" join up.
  const Case cases[] = {
      {"plain.html", "<p>plain</p>", std::nullopt, "<p>plain</p>"},
      {"protected.html", protectedForm("<p>秘密</p>", cipher), std::nullopt, "<p>秘密</p>"},
      {"only-trailer.html", std::string(kProtectedTrailer), std::nullopt, ""},
      {"short.html", "ten bytes!", std::string("&data"), "ten bytes!&data"},
      {"zero.html", protectedForm(std::string("before\0after", 12), cipher), std::nullopt,
       "before"},
      {"with-extra.html", protectedForm("<p>", cipher), std::string("x</p>"), "<p>x</p>"},
      // Bytes that decode to no text at all.
      {"damaged.html", protectedForm("\xff\xfe<p>", cipher), std::nullopt, std::nullopt},
      {"latin1.html", "caf\xe9", std::nullopt, std::nullopt},
  };
  FileEncrypt reader;
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.bytes);
    EXPECT_EQ(reader.decryptWithPath(path, c.extra), c.text) << c.name;
  }
  EXPECT_EQ(reader.decryptWithPath((folder / "missing.html").string(), std::nullopt), std::nullopt);
  EXPECT_EQ(reader.decryptWithPath(folder.path().string(), std::nullopt), std::nullopt);
}

// The address is percent-decoded and its query and fragment are dropped before the file is opened.
// An encoded zero byte makes the request fail instead of cutting the name short at "a page.html".
TEST_F(FileEncryptTest, FileAddressesAreReadAsTheFileTheyName) {
  write("a page.html", protectedForm("<p>spaced</p>", buildLikeCipher()));
  const std::string url = "file://" + folder.path().string() + "/a%20page.html?x=1#top";
  EXPECT_EQ(FileEncrypt().decryptWithPath(url, std::nullopt), "<p>spaced</p>");
  const std::string withNul = "file://" + folder.path().string() + "/a%20page.html%00.png";
  EXPECT_EQ(FileEncrypt().decryptWithPath(withNul, std::nullopt), std::nullopt);
}

TEST_F(FileEncryptTest, WithoutTheBuildsCipherProtectedPagesStayClosed) {
  const std::string path = write("p.html", protectedForm("<p>x</p>", buildLikeCipher()));
  // Cleared after the file was sealed, so the file is valid and only the reader lacks the cipher.
  // The result must be absent, not the encoded bytes.
  FileEncrypt::setPageCipher(std::nullopt);
  EXPECT_EQ(FileEncrypt().decryptWithPath(path, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace corvane
