/*
 * Checks AES-256-CBC text encryption at three levels: the string functions in base, the BUtility
 * file functions built around a shared key, and the command line tool run as a separate process.
 * Fixed answers from OpenSSL pin the format, while round trips cover the padding lengths. The file
 * tests need the key set first, which their fixture does, and the tool tests reuse that fixture to
 * decrypt what the tool wrote.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/Aes.h"
#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A key string of the bundle's form: 34 characters, of which 32 are used.
constexpr const char* kKey = "C0RVANE7BRIDGE2SCRIPT9KEY4ENGINE01";

// Made with: openssl enc -aes-256-cbc -K <hex of the key's first 32 bytes>
//   -iv 00000000000000000000000000000000 -base64 -A
struct KnownAnswer {
  std::string plain;
  const char* base64;
};
// Padding adds 1 to 16 bytes, so the output is always longer than the text. The first text is 28
// bytes, since each Chinese character takes three, and becomes 32 bytes or 44 Base64 characters.
// The empty text becomes one block, 24 characters.
const KnownAnswer kKnownAnswers[] = {
    {"window.zod = {\"a\":1};\n中文", "wdTa2dJtQ7v7tA1Y/SdwdUHxAkqSG11sgk7g6fPPwos="},
    {"", "mVCPm6ybM3k+52AFJHqgFA=="},
    // A whole block of text gets a whole block of padding.
    {"0123456789abcdef", "f4s4o3UCNOvD8iyWqwMoqtanJsf7C6K+sJNdWeWp3bg="},
};

TEST(Aes, MatchesOpenSslCommandLine) {
  for (const auto& [plain, base64] : kKnownAnswers) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(base::aesEncryptToBase64(plain, kKey), base64);
    EXPECT_EQ(base::aesDecryptFromBase64(base64, kKey), plain);
  }
}

TEST(Aes, DecodesLineBrokenBase64WithSurroundingSpace) {
  // The same command without -A, which breaks lines after 64 characters.
  const char* wrapped =
      "  mibL5w24hU0Z5dXHLb1lpvNJzuEVAicxeRgj0q/6PQRZwQjwqojhEoTZYiTUCyXr\n"
      "0wtmNh6HHmhnTwYIAlktQ3W+wwsoA94wDFVIZ8vmxqw=\r\n";
  EXPECT_EQ(base::aesDecryptFromBase64(wrapped, kKey),
            "The quick brown fox jumps over the lazy dog; the lazy dog sleeps on.");
}

TEST(Aes, RoundTripsEveryPaddingLength) {
  std::string plain;
  // Lengths 0 to 49 pass through three full blocks and one byte more, so padding of every size
  // from 1 to 16 occurs. The text grows at the end of the loop, which makes its size equal length
  // during the checks.
  for (int length = 0; length <= 49; ++length) {
    SCOPED_TRACE(length);
    auto encrypted = base::aesEncryptToBase64(plain, kKey);
    ASSERT_TRUE(encrypted.has_value());
    // From 48 bytes of text on, the output is 64 bytes or 88 Base64 characters, long enough for an
    // encoder that wraps at 64 to give itself away.
    EXPECT_EQ(encrypted->find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(base::aesDecryptFromBase64(*encrypted, kKey), plain);
    plain += static_cast<char>('a' + length % 26);
  }
}

TEST(Aes, OnlyTheFirst32BytesOfTheKeyCount) {
  auto encrypted = base::aesEncryptToBase64("text", kKey);
  ASSERT_TRUE(encrypted.has_value());
  // This key differs from kKey only in characters 33 and 34.
  EXPECT_EQ(base::aesDecryptFromBase64(*encrypted, "C0RVANE7BRIDGE2SCRIPT9KEY4ENGINEZZ"), "text");
}

TEST(Aes, WrongOrShortKeyIsRefused) {
  // 31 characters, one short of what AES-256 needs.
  const std::string shortKey = std::string(kKey).substr(0, 31);
  EXPECT_EQ(base::aesEncryptToBase64("text", shortKey), std::nullopt);
  EXPECT_EQ(base::aesDecryptFromBase64(kKnownAnswers[0].base64, shortKey), std::nullopt);
  // These differ from kKey in the first and the thirty-second character, the two ends of the part
  // that counts.
  for (const char* wrongKey :
       {"D0RVANE7BRIDGE2SCRIPT9KEY4ENGINE01", "C0RVANE7BRIDGE2SCRIPT9KEY4ENGINX01"}) {
    SCOPED_TRACE(wrongKey);
    for (const auto& answer : kKnownAnswers) {
      EXPECT_EQ(base::aesDecryptFromBase64(answer.base64, wrongKey), std::nullopt);
    }
  }
}

TEST(Aes, MalformedCipherTextIsRefused) {
  // 44 characters with one padding sign, holding 32 bytes. Cutting four characters leaves valid
  // Base64 for 30 bytes, which is not a multiple of the 16-byte block.
  const std::string good = kKnownAnswers[0].base64;
  for (const std::string& text : {
           std::string(),
           good.substr(0, good.size() - 1),           // not a multiple of four
           good.substr(0, good.size() - 4),           // not a whole number of blocks
           "!" + good.substr(1),                      // not Base64
           good.substr(0, 8) + "=" + good.substr(9),  // padding inside the text
           good + "====",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base::aesDecryptFromBase64(text, kKey), std::nullopt);
  }
}

class AesFileTest : public ::testing::Test {
 protected:
  // The file key is static state shared by the whole process, so the destructor replaces it to
  // keep it from reaching later tests.
  AesFileTest() { BUtility::setFileKey(kKey); }
  ~AesFileTest() override { BUtility::setFileKey(""); }

  fs::path write(const std::string& name, const std::string& contents) {
    fs::path file = dir / name;
    // The stream is a temporary, so it is flushed and closed by the end of this statement, before
    // a caller opens the file.
    std::ofstream(file, std::ios::binary) << contents;
    return file;
  }

  testing::TempDir dir;
  const std::string script = "window.zod = {};\n// 中文注释\nzod.exec = function(){};\n";
};

TEST_F(AesFileTest, EncryptsToOneLineAndDecryptsBack) {
  fs::path source = write("zod.js", script);
  fs::path target = dir / "zod.enc";
  ASSERT_TRUE(BUtility::AESEncryptFile(source, target));
  auto stored = base::readWholeFile(target);
  ASSERT_TRUE(stored.has_value());
  // The same text and key give the same output, so the file can be compared directly with the
  // string function's result.
  EXPECT_EQ(stored, base::aesEncryptToBase64(script, kKey));
  EXPECT_EQ(stored->find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(BUtility::AESDecryptFile(target), script);
}

TEST_F(AesFileTest, EncryptFailsWithoutTouchingTheTarget) {
  fs::path target = write("target", "old");
  fs::path notUtf8 = write("binary", "\xFF\xFE");
  EXPECT_FALSE(BUtility::AESEncryptFile(dir / "missing.js", target));
  EXPECT_FALSE(BUtility::AESEncryptFile(dir.path(), target));
  // FF FE is not valid UTF-8, and the encryption accepts only text.
  EXPECT_FALSE(BUtility::AESEncryptFile(notUtf8, target));
  BUtility::setFileKey("");
  EXPECT_FALSE(BUtility::AESEncryptFile(write("zod.js", script), target));
  EXPECT_EQ(base::readWholeFile(target), "old");
}

TEST_F(AesFileTest, DecryptOfMissingOrForeignFileIsAbsent) {
  EXPECT_EQ(BUtility::AESDecryptFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(BUtility::AESDecryptFile(dir.path()), std::nullopt);
  EXPECT_EQ(BUtility::AESDecryptFile(write("plain.js", script)), std::nullopt);
  // This file decrypts under kKey, so once the key is replaced below, only the key can be the
  // cause of failure.
  fs::path encrypted = write("zod.enc", kKnownAnswers[0].base64);
  BUtility::setFileKey("");
  EXPECT_EQ(BUtility::AESDecryptFile(encrypted), std::nullopt);
}

// The build runs the encryption tool on the bundle's script.
class EncryptToolTest : public AesFileTest {
 protected:
  // Returns the tool's exit status, or -1 if it did not exit normally. The shell splits the
  // arguments at spaces, and its redirection empties the stderr file on each run, so errors()
  // shows only the latest one.
  int run(const std::string& arguments) {
    const std::string command =
        std::string(CORVANE_ENCRYPT_TOOL) + " " + arguments + " 2>" + (dir / "stderr").string();
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string errors() { return base::readWholeFile(dir / "stderr").value_or(""); }
};

TEST_F(EncryptToolTest, EncryptsASourceFile) {
  fs::path source = write("zod.js", script);
  fs::path target = dir / "zod.enc";
  ASSERT_EQ(run(std::string(kKey) + " " + source.string() + " " + target.string()), 0);
  // The tool took its key from the command line, while this call uses the fixture's, so both sides
  // must agree on key and format.
  EXPECT_EQ(BUtility::AESDecryptFile(target), script);
}

TEST_F(EncryptToolTest, ReportsFailures) {
  fs::path source = write("zod.js", script);
  const std::string target = (dir / "zod.enc").string();
  // In turn: no target given, a key of 8 characters, a source that does not exist, and a target in
  // a folder that does not exist.
  for (const std::string& arguments : {
           std::string(kKey) + " " + source.string(),
           std::string("SHORTKEY ") + source.string() + " " + target,
           std::string(kKey) + " " + (dir / "missing").string() + " " + target,
           std::string(kKey) + " " + source.string() + " " + (dir / "no/such/dir/x").string(),
       }) {
    SCOPED_TRACE(arguments);
    EXPECT_NE(run(arguments), 0);
    EXPECT_FALSE(errors().empty());
  }
  // Checked after the loop, so it covers the short key and missing source runs, which both named
  // this target.
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace corvane
