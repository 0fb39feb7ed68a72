// The page-wise reader: readNext, readPre, readPercent and the reported
// offset.
#include <string>

#include "FileMgrFixture.h"

namespace corvane::testing {
namespace {

// Each helper addresses the object opened under id 1 and checks the answer's name and second field
// itself, so the tests compare values alone.
class ReaderTest : public FileMgrTest {
 protected:
  void open(const std::string& bytes) {
    writeBytes(wgt("book.txt"), bytes);
    // Some tests open a second text under the same id, so the previous object is closed first. The
    // outcome of the close is not checked, since on the first open there is nothing to close.
    run("closeFile", {"1"});
    ASSERT_EQ(answer("openFile", {"1", "wgt://book.txt", "1"}).value, "0");
  }
  std::string page(const std::string& method, const std::string& length) {
    const Answer a = answer(method, {"1", length});
    // Subtracting 32 turns an ASCII lower-case letter into its capital, so "readNext" is expected
    // back as "zodFileMgr.cbReadNext". Method names must therefore begin with a to z.
    EXPECT_EQ(a.name, "zodFileMgr.cb" + std::string(1, static_cast<char>(method[0] - 32)) +
                          method.substr(1));
    EXPECT_EQ(a.second, 0);
    return a.value;
  }
  std::string percent(const std::string& percentage, const std::string& length) {
    const Answer a = answer("readPercent", {"1", percentage, length});
    EXPECT_EQ(a.name, "zodFileMgr.cbReadPercent");
    return a.value;
  }
  int readerOffset() {
    const Answer a = answer("getReaderOffset", {"1"});
    EXPECT_EQ(a.name, "zodFileMgr.cbGetReaderOffset");
    EXPECT_EQ(a.second, 2);
    return std::stoi(a.value);
  }
};

TEST_F(ReaderTest, ReadsForwardPageByPage) {
  open("abcdefghij");
  EXPECT_EQ(readerOffset(), 0);
  EXPECT_EQ(page("readNext", "4"), "abcd");
  EXPECT_EQ(readerOffset(), 4);
  EXPECT_EQ(page("readNext", "4"), "efgh");
  EXPECT_EQ(page("readNext", "4"), "ij");
  // The third page held just two bytes, so the offset grows by what was shown and stops at 10, not
  // 12.
  EXPECT_EQ(readerOffset(), 10);
  EXPECT_EQ(page("readNext", "4"), "(null)");
  EXPECT_EQ(readerOffset(), 10);
}

TEST_F(ReaderTest, LineFeedsAreShownAsBreaks) {
  open("one\ntwo\n");
  EXPECT_EQ(page("readNext", "100"), "one<br/>&nbsp;&nbsp;two<br/>&nbsp;&nbsp;");
}

TEST_F(ReaderTest, PagesShorterThanThreeBytesAreRefused) {
  open("abcdefghij");
  // Starting from offset 3 makes a refused call that moved the reader visible, whether it went
  // forward or back to 0.
  ASSERT_EQ(page("readNext", "3"), "abc");
  for (const char* method : {"readNext", "readPre"}) {
    EXPECT_EQ(page(method, "2"), "(null)") << method;
    EXPECT_EQ(readerOffset(), 3) << method;
  }
  EXPECT_EQ(percent("50", "2"), "(null)");
  EXPECT_EQ(readerOffset(), 3);
  EXPECT_EQ(page("readNext", "3"), "def");
}

TEST_F(ReaderTest, ReadPreGoesBackOnePage) {
  open("abcdefghij");
  EXPECT_EQ(page("readPre", "4"), "(null)");
  EXPECT_EQ(readerOffset(), 0);
  ASSERT_EQ(page("readNext", "4"), "abcd");
  ASSERT_EQ(page("readNext", "4"), "efgh");
  // The offset is 8 after "efgh", and going back yields the page before the one last shown. It
  // then stands at 4, the end of "abcd", so "efgh" comes next again.
  EXPECT_EQ(page("readPre", "4"), "abcd");
  EXPECT_EQ(readerOffset(), 4);
  EXPECT_EQ(page("readNext", "4"), "efgh");
}

TEST_F(ReaderTest, ReadPercentJumpsIntoTheFile) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) {
    // Each row is one digit and nine equal letters, ten bytes in all, so a jump that is off by a
    // byte gives a different string.
    bytes += std::to_string(i % 10) + std::string(9, static_cast<char>('a' + i % 26));
  }
  ASSERT_EQ(bytes.size(), 1000u);
  open(bytes);
  EXPECT_EQ(percent("50", "10"), bytes.substr(500, 10));
  EXPECT_EQ(readerOffset(), 510);
  EXPECT_EQ(page("readNext", "10"), bytes.substr(510, 10));

  EXPECT_EQ(percent("100", "10"), "(null)");
  EXPECT_EQ(readerOffset(), 1000);
  // Near the end the jump still shows the last three bytes.
  EXPECT_EQ(percent("99", "10"), bytes.substr(990, 10));
  open("abcdefghij");
  // 80% of 10 is byte 8, which would leave only "ij", so the start is pulled back to byte 7.
  EXPECT_EQ(percent("80", "5"), "hij");
  EXPECT_EQ(readerOffset(), 10);
}

TEST_F(ReaderTest, ForwardPagesNeverSplitACharacter) {
  const std::string text = "一二三四五六七八九十 mixed ünï 😀😀 end\n中文";
  // The varying lengths move the page ends through different positions inside the two-, three- and
  // four-byte characters.
  for (int length = 4; length <= 12; ++length) {
    open(text);
    std::string joined;
    // The limit ends the loop if the reader never reports the end, and the comparison below then
    // fails.
    for (int pages = 0; pages < 100; ++pages) {
      const std::string shown = page("readNext", std::to_string(length));
      if (shown == "(null)") {
        break;
      }
      joined += shown;
    }
    EXPECT_EQ(joined, "一二三四五六七八九十 mixed ünï 😀😀 end<br/>&nbsp;&nbsp;中文")
        << "length " << length;
  }
}

TEST_F(ReaderTest, AJumpIntoACharacterStartsTheSamePageAtItsBeginning) {
  // Three bytes a character: 25% of 30 bytes lands inside the third one.
  open("一二三四五六七八九十");
  // 25% of 30 is 7.5, inside bytes 6 to 8. The page starts at 6 and its six bytes end at 12.
  EXPECT_EQ(percent("25", "6"), "三四");
  EXPECT_EQ(readerOffset(), 12);
  // 30% of 15 bytes lands inside the second character, and a 4-byte read
  // from its start cuts the next one: the page widens.
  open("一二三四五");
  // 30% of 15 is 4.5, so the page starts at byte 3. Four bytes would end at 7, inside the third
  // character, and the end moves on to 9.
  EXPECT_EQ(percent("30", "4"), "二三");
  EXPECT_EQ(readerOffset(), 9);
}

TEST_F(ReaderTest, ACharacterLongerThanThePageDoesNotStallTheReader) {
  // A three-byte page cannot hold the four-byte emoji on its own.
  open("a😀b");
  std::vector<std::string> pages;
  for (int i = 0; i < 10; ++i) {
    const std::string shown = page("readNext", "3");
    if (shown == "(null)") {
      break;
    }
    pages.push_back(shown);
  }
  // The first page is cut back to the "a" before the emoji. The second repeats that "a" and runs
  // to byte 5, past the emoji, so the reader gets on.
  EXPECT_EQ(pages, (std::vector<std::string>{"a", "a😀", "b"}));
  EXPECT_EQ(readerOffset(), 6);
}

TEST_F(ReaderTest, MissingAndEmptyFilesHaveNoPages) {
  open("");
  EXPECT_EQ(page("readNext", "10"), "(null)");
  EXPECT_EQ(percent("0", "10"), "(null)");
  EXPECT_EQ(readerOffset(), 0);
}

}  // namespace
}  // namespace corvane::testing
