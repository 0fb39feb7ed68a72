// Deleting, and the existence and type tests, by path and by opId; the
// answers to opIds under which nothing is kept.
#include <filesystem>

#include "FileMgrFixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

using FileMgrQueryTest = FileMgrTest;

// The answer is 0 when something was removed and 1 when not. The second call gets 1 because the
// first has already taken the whole tree.
TEST_F(FileMgrQueryTest, DeleteByPathRemovesFoldersWithTheirContents) {
  writeBytes(wgt("tree/a/b.txt"), "b");
  writeBytes(wgt("tree/c.txt"), "c");
  EXPECT_EQ(run("deleteFileByPath", {"wgt://tree"}),
            std::vector<std::string>{intLine("zodFileMgr.cbDeleteFileByPath", 0, 0)});
  EXPECT_FALSE(fs::exists(wgt("tree")));
  EXPECT_EQ(run("deleteFileByPath", {"wgt://tree"}),
            std::vector<std::string>{intLine("zodFileMgr.cbDeleteFileByPath", 0, 1)});
}

TEST_F(FileMgrQueryTest, DeleteByOpIdForgetsOnlyWhatItRemoved) {
  ASSERT_EQ(answer("createFile", {"5", "wgt://d.txt"}).value, "0");
  ASSERT_EQ(answer("createFile", {"6", "wgt://e.txt"}).value, "0");
  // The file goes away behind the plugin's back, which leaves opId 6 with an entry but nothing on
  // disk.
  fs::remove(wgt("e.txt"));

  EXPECT_EQ(run("deleteFileByOpId", {"5"}),
            std::vector<std::string>{intLine("zodFileMgr.cbDeleteFileByID", 5, 0)});
  EXPECT_FALSE(fs::exists(wgt("d.txt")));
  // getFilePath answers 1 for an opId it does not know, which shows that entry 5 was dropped along
  // with its file.
  EXPECT_EQ(answer("getFilePath", {"5"}).value, "1");

  // Nothing to remove: the entry stays.
  EXPECT_EQ(run("deleteFileByOpId", {"6"}),
            std::vector<std::string>{intLine("zodFileMgr.cbDeleteFileByID", 6, 1)});
  EXPECT_EQ(answer("getFilePath", {"6"}).value, "/apps/" + harness.appId + "/e.txt");

  // An opId that was never used gets the same answer as a removal that found nothing.
  EXPECT_EQ(run("deleteFileByOpId", {"99"}),
            std::vector<std::string>{intLine("zodFileMgr.cbDeleteFileByID", 99, 1)});
}

TEST_F(FileMgrQueryTest, TypeAndExistenceByPath) {
  writeBytes(wgt("f.txt"), "f");
  fs::create_directories(wgt("dir"));
  EXPECT_EQ(run("getFileTypeByPath", {"wgt://dir"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileTypeByPath", 0, 1)});
  EXPECT_EQ(run("getFileTypeByPath", {"wgt://f.txt"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileTypeByPath", 0, 0)});
  // By path, a missing item gives no line at all, whereas the lookup by opId reports an error.
  EXPECT_EQ(run("getFileTypeByPath", {"wgt://none"}), std::vector<std::string>{});

  struct Case {
    std::vector<std::string> args;
    int opId;
    int exists;
  };
  // A single argument is the path and is answered with opId 0; with two, the first is the opId and
  // the second the path. With three, the first is again taken as the path, so "x" and "y" have no
  // effect.
  const Case cases[] = {
      {{"wgt://f.txt"}, 0, 1},
      {{"wgt://dir"}, 0, 1},
      {{"wgt://none"}, 0, 0},
      {{"12", "wgt://f.txt"}, 12, 1},
      {{"13", "wgt://none"}, 13, 0},
      // Only exactly two arguments carry an opId.
      {{"wgt://f.txt", "x", "y"}, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run("isFileExistByPath", c.args),
              std::vector<std::string>{intLine("zodFileMgr.cbIsFileExistByPath", c.opId, c.exists)})
        << c.args.front();
  }
}

// The type is 1 for a folder and 0 for a file. The methods end in "ByID" but their callbacks in
// "ById", and the lines are compared exactly, so the spelling matters.
TEST_F(FileMgrQueryTest, TypeAndExistenceByOpId) {
  ASSERT_EQ(answer("createDir", {"1", "wgt://folder"}).value, "0");
  ASSERT_EQ(answer("createFile", {"2", "wgt://file.txt"}).value, "0");
  EXPECT_EQ(run("getFileTypeByID", {"1"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileTypeById", 1, 1)});
  EXPECT_EQ(run("getFileTypeByID", {"2"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFileTypeById", 2, 0)});
  EXPECT_EQ(run("isFileExistByID", {"2"}),
            std::vector<std::string>{intLine("zodFileMgr.cbIsFileExistById", 2, 1)});

  // The entry outlives its file. The existence test can therefore still answer 0 under opId 2,
  // while the type test reports an error that carries opId 0 and a different code from the one for
  // an unknown opId.
  fs::remove(wgt("file.txt"));
  EXPECT_EQ(run("isFileExistByID", {"2"}),
            std::vector<std::string>{intLine("zodFileMgr.cbIsFileExistById", 2, 0)});
  EXPECT_EQ(run("getFileTypeByID", {"2"}),
            std::vector<std::string>{errorLine(0, 1090702, "文件不存在")});
}

TEST_F(FileMgrQueryTest, NamesWithPercentSignsAreTestedAsStored) {
  // "%2541" reaches the file system as "%41"; it must not be read as "A".
  ASSERT_EQ(answer("createFile", {"1", "wgt://50%2541.txt"}).value, "0");
  // This pins the name on disk: "%25" was decoded once to "%", leaving "50%41.txt". If the lookups
  // below decoded the kept path again, they would look for "50A.txt" and not find it.
  ASSERT_TRUE(fs::exists(wgt("50%41.txt")));
  EXPECT_EQ(answer("isFileExistByID", {"1"}).value, "1");
  EXPECT_EQ(answer("getFileTypeByID", {"1"}).value, "0");
}

TEST_F(FileMgrQueryTest, UnknownOpIds) {
  // One file is open, so closeFile has something to compare with.
  ASSERT_EQ(answer("createFile", {"1", "wgt://open.txt"}).value, "0");
  struct Case {
    std::string method;
    std::vector<std::string> args;
    std::string line;
  };
  // The methods fall into three groups. The type and existence tests report an error with opId 0,
  // the next seven report one with the opId given, and the remaining ones answer 1 through their
  // own callback. Each error code belongs to a single method, so the rows cannot be swapped.
  const Case cases[] = {
      {"getFileTypeByID", {"9"}, errorLine(0, 1090701, "参数错误")},
      {"isFileExistByID", {"9"}, errorLine(0, 1090901, "参数错误")},
      {"seekFile", {"9", "3"}, errorLine(9, 1091101, "参数错误")},
      {"seekBeginOfFile", {"9"}, errorLine(9, 1091201, "参数错误")},
      {"seekEndOfFile", {"9"}, errorLine(9, 1091301, "参数错误")},
      {"writeFile", {"9", "0", "text"}, errorLine(9, 1091401, "参数错误")},
      {"getFileSize", {"9"}, errorLine(9, 1091601, "参数错误")},
      {"closeFile", {"9"}, errorLine(9, 1091801, "参数错误")},
      {"getReaderOffset", {"9"}, errorLine(9, 1091901, "参数错误")},
      {"readFile", {"9", "-1"}, intLine("zodFileMgr.cbReadFile", 9, 1)},
      {"getFilePath", {"9"}, intLine("zodFileMgr.cbGetFilePath", 9, 1)},
      {"readPercent", {"9", "50", "10"}, intLine("zodFileMgr.cbReadPercent", 9, 1)},
      {"readNext", {"9", "10"}, intLine("zodFileMgr.cbReadNext", 9, 1)},
      {"readPre", {"9", "10"}, intLine("zodFileMgr.cbReadPre", 9, 1)},
      {"deleteFileByOpId", {"9"}, intLine("zodFileMgr.cbDeleteFileByID", 9, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.method, c.args), std::vector<std::string>{c.line}) << c.method;
  }
  // The opIds are compared as the page wrote them: "01" is not "1".
  EXPECT_EQ(run("getFilePath", {"01"}),
            std::vector<std::string>{intLine("zodFileMgr.cbGetFilePath", 1, 1)});
  // The failed lookup of "01" was answered with opId 1, because the reply carries the opId as a
  // number. Only the exact text "1" finds the entry, which all the failed calls have left in
  // place.
  EXPECT_EQ(answer("getFilePath", {"1"}).value, "/apps/" + harness.appId + "/open.txt");
}

}  // namespace
}  // namespace corvane::testing
