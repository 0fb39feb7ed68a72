// Whole-file reads and writes, sizes and seeks.
#include <filesystem>

#include "FileMgrFixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

using FileMgrReadWriteTest = FileMgrTest;

// Only a mode that is exactly "1" once surrounding white space is removed appends. Anything else
// replaces the content, including "11", "2" and an empty mode.
TEST_F(FileMgrReadWriteTest, WriteModes) {
  struct Case {
    std::string mode;
    std::string expected;
  };
  const Case cases[] = {
      {"1", "oldnew"}, {" 1 ", "oldnew"}, {"\t1\n", "oldnew"}, {"0", "new"},
      {"", "new"},     {"11", "new"},     {"2", "new"},
  };
  for (const Case& c : cases) {
    // Each case starts again from "old", and the file is closed at the end so that the next case
    // can open it under the same opId.
    writeBytes(wgt("w.txt"), "old");
    ASSERT_EQ(answer("openFile", {"1", "wgt://w.txt", "4"}).value, "0");
    EXPECT_EQ(run("writeFile", {"1", c.mode, "new"}), std::vector<std::string>{});
    EXPECT_EQ(readBytes(wgt("w.txt")), c.expected) << "mode '" << c.mode << "'";
    run("closeFile", {"1"});
  }
}

TEST_F(FileMgrReadWriteTest, WritingNeverCreatesTheFile) {
  ASSERT_EQ(answer("createFile", {"1", "wgt://gone.txt"}).value, "0");
  fs::remove(wgt("gone.txt"));
  // The failed write gives no answer, just like a successful one, so only the disk shows what
  // happened.
  EXPECT_EQ(run("writeFile", {"1", "0", "text"}), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(wgt("gone.txt")));
}

TEST_F(FileMgrReadWriteTest, TextComesBackExactlyAsWritten) {
  // Each text holds something that could break a single-quoted script string: quotes and
  // backslashes, line breaks, control characters, multi-byte characters, the separator U+2028, and
  // text that would close the string and start another call.
  const std::string texts[] = {
      "it's a \"quote\" & a back\\slash",
      "line one\nline two\r\nline three\n",
      "tab\tbell\x07 and \x7F",
      "中文 ünïcödé 😀 and \xE2\x80\xA8 line separator",
      "</script><script>alert(1)</script>');alert(2);('",
  };
  int opId = 0;
  for (const std::string& text : texts) {
    const std::string id = std::to_string(++opId);
    ASSERT_EQ(answer("createFile", {id, "wgt://t" + id + ".txt"}).value, "0");
    run("writeFile", {id, "0", text});
    // Checking the raw bytes first tells a fault in writing from one in escaping the answer, which
    // is checked next.
    EXPECT_EQ(readBytes(wgt("t" + id + ".txt")), text);
    const Answer read = answer("readFile", {id, "-1"});
    EXPECT_EQ(read.name, "zodFileMgr.cbReadFile");
    EXPECT_EQ(read.opId, opId);
    EXPECT_EQ(read.second, 0);
    EXPECT_TRUE(read.quoted);
    EXPECT_EQ(read.value, text);
  }
}

TEST_F(FileMgrReadWriteTest, ReadFileLengths) {
  // "h" is one byte, "é" two, "中" three.
  const std::string text = "hé中";
  writeBytes(wgt("r.txt"), text);
  ASSERT_EQ(answer("openFile", {"1", "wgt://r.txt", "1"}).value, "0");
  struct Case {
    std::string length;
    std::string expected;
  };
  // Lengths count bytes, and the whole text has 1 + 2 + 3 = 6. Negative lengths and those of 6 or
  // more give all of it; 3 ends after "é", while 5 cuts "中" and gives "(null)". "abc" counts as 0
  // and gives an empty text. Each read starts at the beginning, although all use the same opId.
  const Case cases[] = {
      {"-1", text},    {"6", text}, {"100", text},   {"-8", text},
      {"1", "h"},      {"3", "hé"}, {"2", "(null)"},                        // cuts "é"
      {"5", "(null)"}, {"0", ""},   {"abc", ""},     {"4294967299", "hé"},  // used as a 32-bit
                                                                            // count: 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer("readFile", {"1", c.length}).value, c.expected) << c.length;
  }
}

TEST_F(FileMgrReadWriteTest, UnreadableFilesReadAsNull) {
  ASSERT_EQ(answer("openDir", {"1", "wgt://folder"}).value, "0");
  EXPECT_EQ(answer("readFile", {"1", "-1"}).value, "(null)");
  // The length is given explicitly because the zero byte would otherwise end the literal after two
  // bytes. 0xFF never occurs in UTF-8, so the content cannot be passed on as text.
  writeBytes(wgt("binary.bin"), std::string("\xFF\xFE\x00\x01", 4));
  ASSERT_EQ(answer("openFile", {"2", "wgt://binary.bin", "1"}).value, "0");
  EXPECT_EQ(answer("readFile", {"2", "-1"}).value, "(null)");
  ASSERT_EQ(answer("createFile", {"3", "wgt://removed.txt"}).value, "0");
  fs::remove(wgt("removed.txt"));
  EXPECT_EQ(answer("readFile", {"3", "-1"}).value, "(null)");
}

// If position 3 counted, the first read would give "lo". Likewise the write with mode "0" replaces
// the file although the position is at its end, and mode "1" still appends after a seek to the
// beginning, giving "bye!" and not "!ye".
TEST_F(FileMgrReadWriteTest, SeeksLeaveLaterReadsAndWritesAlone) {
  writeBytes(wgt("s.txt"), "hello");
  ASSERT_EQ(answer("openFile", {"1", "wgt://s.txt", "1"}).value, "0");
  EXPECT_EQ(run("seekFile", {"1", "3"}), std::vector<std::string>{});
  EXPECT_EQ(answer("readFile", {"1", "-1"}).value, "hello");
  EXPECT_EQ(run("seekEndOfFile", {"1"}), std::vector<std::string>{});
  run("writeFile", {"1", "0", "bye"});
  EXPECT_EQ(readBytes(wgt("s.txt")), "bye");
  EXPECT_EQ(run("seekBeginOfFile", {"1"}), std::vector<std::string>{});
  run("writeFile", {"1", "1", "!"});
  EXPECT_EQ(readBytes(wgt("s.txt")), "bye!");
}

TEST_F(FileMgrReadWriteTest, FileSize) {
  writeBytes(wgt("size.txt"), std::string(1234, 'x'));
  ASSERT_EQ(answer("openFile", {"4", "wgt://size.txt", "1"}).value, "0");
  EXPECT_EQ(run("getFileSize", {"4"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileSize", 4, 1234)});
  // With the file gone the opId is still known, so the size is answered as 0 rather than as an
  // error.
  fs::remove(wgt("size.txt"));
  EXPECT_EQ(run("getFileSize", {"4"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileSize", 4, 0)});
}

}  // namespace
}  // namespace corvane::testing
