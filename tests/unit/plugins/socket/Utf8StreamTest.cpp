/*
 * Feeds byte blocks to Utf8Stream and checks the text that comes out: characters split between
 * blocks arrive whole, and bytes that are not UTF-8 turn into replacement characters. The tests go
 * through decode, which uses a fresh stream per call and returns one string per block, then a last
 * one from finish().
 */
#include "plugins/socket/Utf8Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::socket {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// Text that a stream gives for `blocks`, block by block, then its end.
std::vector<std::string> decode(const std::vector<std::string>& blocks) {
  Utf8Stream stream;
  std::vector<std::string> out;
  for (const std::string& block : blocks) {
    out.push_back(stream.take(block));
  }
  out.push_back(stream.finish());
  return out;
}

TEST(Utf8StreamTest, CharacterSplitAcrossBlocksComesOutWhole) {
  // "中" is E4 B8 AD, "😀" is F0 9F 98 80: every split point of each.
  const std::string text = "a中b😀c";
  // The text is 10 bytes long (1 + 3 + 1 + 4 + 1), so cut runs from 0 to 10, and at both ends one
  // of the blocks is empty.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    const auto out = decode({text.substr(0, cut), text.substr(cut)});
    EXPECT_EQ(out[0] + out[1], text) << "cut at " << cut;
    EXPECT_EQ(out[2], "") << "cut at " << cut;
  }
  // One byte per block.
  std::vector<std::string> bytes;
  for (char c : text) {
    bytes.emplace_back(1, c);
  }
  std::string joined;
  for (const std::string& part : decode(bytes)) {
    joined += part;
  }
  EXPECT_EQ(joined, text);
}

TEST(Utf8StreamTest, BytesThatAreNotUtf8BecomeReplacementsAndTheRestSurvives) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"ok\xFFok", "ok" + kReplacement + "ok"},
      {"\x80\x81", kReplacement + kReplacement},
      {"\xC0\xAF", kReplacement + kReplacement},                            // overlong "/"
      {"\xED\xA0\x80x", kReplacement + kReplacement + kReplacement + "x"},  // surrogate
      {"\xE4\xB8x", kReplacement + "x"},                                    // cut short mid-block
      {"latin1 caf\xE9 au lait", "latin1 caf" + kReplacement + " au lait"},
  };
  for (const Case& c : cases) {
    const auto out = decode({c.bytes});
    EXPECT_EQ(out[0] + out[1], c.text) << c.bytes;
  }
}

TEST(Utf8StreamTest, StreamEndingInsideACharacterGivesOneReplacement) {
  // F0 9F is the first half of a four-byte character. take holds it back, and finish gives one
  // replacement for both bytes.
  const auto out = decode({"end\xF0\x9F"});
  EXPECT_EQ(out[0], "end");
  EXPECT_EQ(out[1], kReplacement);
}

}  // namespace
}  // namespace corvane::socket
