/*
 * Runs zodZip.zip and zodZip.unzip against real files in the widget's data folder and checks both
 * the files and the single callback each call owes the page. A call queues background work, the
 * work touches the files, and the answer then reaches the page through the main loop. The
 * fixture's call helper runs these stages in one go. The tests on timing, page changes and threads
 * take the stages one by one, because what happens between them is the point.
 */
#include "plugins/zip/EUExZip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/PluginHarness.h"
#include "unit/archive/TestArchive.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using testing::readFile;
using testing::readTestArchive;
using testing::TestEntry;
using testing::treeOf;
using testing::writeFile;
using testing::writeTestArchive;
namespace fs = std::filesystem;

// The last argument tells the outcome, 0 for success and 1 for failure. The page learns no reason.
const std::string kZipSucceeded = "if(zodZip.cbZip!=null){zodZip.cbZip(0,2,0);}";
const std::string kZipFailed = "if(zodZip.cbZip!=null){zodZip.cbZip(0,2,1);}";
const std::string kUnzipSucceeded = "if(zodZip.cbUnZip!=null){zodZip.cbUnZip(0,2,0);}";
const std::string kUnzipFailed = "if(zodZip.cbUnZip!=null){zodZip.cbUnZip(0,2,1);}";

class EUExZipTest : public ::testing::Test {
 protected:
  EUExZipTest() { harness.registerPlugin<EUExZip>("EUExZip"); }

  // The answer line of one call, once its background work has run and the
  // main loop has delivered the answer.
  std::string call(const std::string& method, const std::vector<std::string>& args) {
    // The order is fixed: the queued work must run before the main loop has an answer to deliver.
    // Lines evaluated during the call itself are counted as well, so an answer given at once and
    // an answer given later are treated alike.
    const auto lines = harness.call("zodZip", method, args);
    harness.platform.background.runQueued();
    harness.platform.loop.runPending();
    const auto answers = harness.takeEvaluated();
    std::vector<std::string> all = lines;
    all.insert(all.end(), answers.begin(), answers.end());
    // Paths outside the application are explained in the page's console;
    // those lines are not answers.
    std::erase_if(all, [](const std::string& line) { return line.starts_with("console.warn("); });
    // One call owes the page exactly one answer. With none or several the helper returns an empty
    // string, which matches no expected line, so the caller's comparison fails too.
    EXPECT_EQ(all.size(), 1u) << method;
    return all.size() == 1 ? all[0] : std::string();
  }
  fs::path data() const { return harness.widgetDataFolder(); }

  PluginHarness harness;
};

TEST_F(EUExZipTest, ZipsAFileIntoAnArchiveWhoseFoldersAreCreated) {
  writeFile(data() / "a.txt", "alpha");

  EXPECT_EQ(call("zip", {"wgt://a.txt", "wgt://x/y/out.zip"}), kZipSucceeded);

  // The entry is named by the file alone, without its folder path.
  EXPECT_EQ(readTestArchive(data() / "x" / "y" / "out.zip"),
            (std::vector<std::pair<std::string, std::string>>{{"a.txt", "alpha"}}));
}

TEST_F(EUExZipTest, ZippingOntoAnExistingArchiveReplacesIt) {
  writeFile(data() / "a.txt", "one");
  writeFile(data() / "b.txt", "two");
  ASSERT_EQ(call("zip", {"wgt://a.txt", "wgt://out.zip"}), kZipSucceeded);

  EXPECT_EQ(call("zip", {"wgt://b.txt", "wgt://out.zip"}), kZipSucceeded);

  // Only the second file is there, so the archive was written afresh and not added to.
  EXPECT_EQ(readTestArchive(data() / "out.zip"),
            (std::vector<std::pair<std::string, std::string>>{{"b.txt", "two"}}));
}

TEST_F(EUExZipTest, MissingSourceAnswersFailureAndWritesNothing) {
  // The old content is plain text and not an archive, so any attempt to write or rebuild the file
  // would show. A failed call must leave an existing target as it was.
  writeFile(data() / "out.zip", "kept");

  EXPECT_EQ(call("zip", {"wgt://nothing.txt", "wgt://new.zip"}), kZipFailed);
  EXPECT_EQ(call("zip", {"wgt://nothing.txt", "wgt://out.zip"}), kZipFailed);

  EXPECT_FALSE(fs::exists(data() / "new.zip"));
  EXPECT_EQ(readFile(data() / "out.zip"), "kept");
}

TEST_F(EUExZipTest, FolderRoundTripIsByteIdentical) {
  const fs::path source = data() / "site";
  std::string binary;
  // Three mebibytes of varied bytes, far more than a small buffer holds. The product wraps around
  // in unsigned arithmetic, which is well defined, and the cast keeps the low byte: i = 1 gives
  // 7919 >> 3 = 989, stored as 989 - 3 * 256 = 221.
  for (unsigned i = 0; i < (3u << 20); ++i) {
    binary += static_cast<char>((i * 7919) >> 3);
  }
  writeFile(source / "index.html", "<html>'quote' & \"double\"</html>\n");
  writeFile(source / "css" / "a.css", "body{}");
  writeFile(source / "js" / "lib" / "deep.js", "var x = 1;");
  writeFile(source / "img" / "big.bin", binary);
  writeFile(source / "zero.txt", "");
  writeFile(source / "中文 目录" / "ünïcödé €.txt", "unicode");
  fs::create_directories(source / "empty" / "nested-empty");

  ASSERT_EQ(call("zip", {"wgt://site", "wgt://site.zip"}), kZipSucceeded);
  ASSERT_EQ(call("unzip", {"wgt://site.zip", "wgt://copy"}), kUnzipSucceeded);

  EXPECT_EQ(treeOf(data() / "copy" / "site"), treeOf(source));
  // The one extra entry is the site folder itself. The archive keeps the zipped folder's name, so
  // unpacking puts it below copy instead of spilling its content there.
  EXPECT_EQ(treeOf(data() / "copy").size(), treeOf(source).size() + 1);
}

TEST_F(EUExZipTest, EmptyFolderSurvivesTheRoundTrip) {
  fs::create_directories(data() / "empty");

  ASSERT_EQ(call("zip", {"wgt://empty", "wgt://empty.zip"}), kZipSucceeded);
  ASSERT_EQ(call("unzip", {"wgt://empty.zip", "wgt://out"}), kUnzipSucceeded);

  // Without any file inside, the folder can only come back if the archive has an entry for the
  // folder itself.
  EXPECT_TRUE(fs::is_directory(data() / "out" / "empty"));
  EXPECT_TRUE(fs::is_empty(data() / "out" / "empty"));
}

TEST_F(EUExZipTest, UnzipCreatesFoldersAndOverwritesOnTheSecondRun) {
  ASSERT_TRUE(
      writeTestArchive(data() / "img.zip", {TestEntry("img/", ""), TestEntry("img/p.png", "PNG")}));
  ASSERT_EQ(call("unzip", {"wgt://img.zip", "wgt://dest/sub"}), kUnzipSucceeded);
  ASSERT_EQ(readFile(data() / "dest" / "sub" / "img" / "p.png"), "PNG");
  // The replacement is longer than the archived "PNG", so overwriting without cutting the file
  // short would leave a tail behind.
  writeFile(data() / "dest" / "sub" / "img" / "p.png", "changed by the page, and longer");

  EXPECT_EQ(call("unzip", {"wgt://img.zip", "wgt://dest/sub"}), kUnzipSucceeded);

  EXPECT_EQ(readFile(data() / "dest" / "sub" / "img" / "p.png"), "PNG");
}

TEST_F(EUExZipTest, UnzipSkipsEntriesThatWouldLeaveTheDestination) {
  ASSERT_TRUE(writeTestArchive(data() / "evil.zip",
                               {TestEntry("../evil.txt", "evil"), TestEntry("ok.txt", "ok")}));

  EXPECT_EQ(call("unzip", {"wgt://evil.zip", "wgt://dest"}), kUnzipSucceeded);

  // From dest, the entry "../evil.txt" would land here in the data folder. Such an entry is passed
  // over without failing the call, and the entries after it are still unpacked.
  EXPECT_FALSE(fs::exists(data() / "evil.txt"));
  EXPECT_EQ(treeOf(data() / "dest"), (std::map<std::string, std::string>{{"ok.txt", "ok"}}));
}

TEST_F(EUExZipTest, UnusableArgumentsAnswerFailure) {
  writeFile(data() / "a.txt", "a");
  // The file begins with the signature of a ZIP entry but has no directory, so a look at the first
  // bytes alone would accept it.
  writeFile(data() / "damaged.zip", "PK\x03\x04 but nothing more");
  const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
      {"zip", {}, kZipFailed},
      {"zip", {"wgt://a.txt"}, kZipFailed},
      {"zip", {"http://example.com/a.txt", "wgt://a.zip"}, kZipFailed},
      {"zip", {"wgt://a.txt", "http://example.com/a.zip"}, kZipFailed},
      {"unzip", {}, kUnzipFailed},
      {"unzip", {"wgt://a.zip"}, kUnzipFailed},
      {"unzip", {"wgt://missing.zip", "wgt://dest"}, kUnzipFailed},
      {"unzip", {"wgt://damaged.zip", "wgt://dest"}, kUnzipFailed},
      {"unzip", {"http://example.com/a.zip", "wgt://dest"}, kUnzipFailed},
  };
  for (const auto& [method, args, answer] : cases) {
    // Missing arguments and addresses outside the application must answer too, otherwise the page
    // would wait forever. Any console warnings are filtered out by the helper before it counts.
    EXPECT_EQ(call(method, args), answer) << method << " with " << args.size() << " arguments";
  }
  EXPECT_FALSE(fs::exists(data() / "a.zip"));
}

TEST_F(EUExZipTest, TheAnswerComesThroughTheMainLoopAfterTheWork) {
  ASSERT_TRUE(writeTestArchive(data() / "a.zip", {TestEntry("a.txt", "a")}));

  // The call returns without a line and without having touched the disk: the work is only queued.
  EXPECT_TRUE(harness.call("zodZip", "unzip", {"wgt://a.zip", "wgt://dest"}).empty());
  EXPECT_EQ(harness.platform.background.queuedCount(), 1u);
  EXPECT_FALSE(fs::exists(data() / "dest" / "a.txt"));

  EXPECT_EQ(harness.platform.background.runQueued(), 1);
  // The file is already unpacked, but the page hears nothing until the main loop runs.
  EXPECT_TRUE(harness.takeEvaluated().empty());
  EXPECT_EQ(readFile(data() / "dest" / "a.txt"), "a");

  harness.platform.loop.runPending();
  EXPECT_EQ(harness.takeEvaluated(), std::vector<std::string>{kUnzipSucceeded});
}

TEST_F(EUExZipTest, APageChangeWhileTheWorkIsUnderWayGetsNoAnswer) {
  ASSERT_TRUE(writeTestArchive(data() / "a.zip", {TestEntry("a.txt", "a")}));
  writeFile(data() / "b.txt", "b");
  // The same address is loaded again below, so the plugin cannot tell the old page from the new
  // one by its URL.
  const std::string page = harness.web().currentUrl();
  enum class PageChange { BeforeTheWorkRuns, BeforeTheAnswerIsDelivered };
  // The order of the two rounds matters. The first must find no unpacked file, and the second
  // leaves one behind.
  for (PageChange when : {PageChange::BeforeTheWorkRuns, PageChange::BeforeTheAnswerIsDelivered}) {
    harness.call("zodZip", "unzip", {"wgt://a.zip", "wgt://dest"});
    harness.call("zodZip", "zip", {"wgt://b.txt", "wgt://b.zip"});
    if (when == PageChange::BeforeTheAnswerIsDelivered) {
      harness.platform.background.runQueued();
    }
    harness.loadPage(page);
    // Clears the lines of the page load itself, so that any line found below would be a late
    // answer.
    harness.takeEvaluated();

    harness.platform.background.runQueued();
    harness.platform.loop.runPending();

    EXPECT_TRUE(harness.takeEvaluated().empty());
    // Work that had not started when the page changed never starts.
    EXPECT_EQ(fs::exists(data() / "dest" / "a.txt"),
              when == PageChange::BeforeTheAnswerIsDelivered);
  }
}

// Six calls are made, but no more than two jobs are in the background queue at a time. The rest
// have to enter it while the loop below runs, or answers would be missing at the end.
TEST_F(EUExZipTest, ManyCallsRunAFewAtATimeAndAreAllAnswered) {
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "a" + std::to_string(i);
    ASSERT_TRUE(writeTestArchive(data() / (name + ".zip"), {TestEntry(name + ".txt", name)}));
    harness.call("zodZip", "unzip", {"wgt://" + name + ".zip", "wgt://dest"});
    expected.push_back(kUnzipSucceeded);
  }
  // The failing call comes last, and the answers are compared in order, so its failure must not
  // overtake the successes before it.
  harness.call("zodZip", "unzip", {"wgt://missing.zip", "wgt://dest"});
  expected.push_back(kUnzipFailed);
  harness.takeEvaluated();

  std::vector<std::string> answers;
  while (harness.platform.background.queuedCount() > 0) {
    EXPECT_LE(harness.platform.background.queuedCount(), 2u);
    harness.platform.background.runQueued();
    harness.platform.loop.runPending();
    for (const std::string& line : harness.takeEvaluated()) {
      answers.push_back(line);
    }
  }

  EXPECT_EQ(answers, expected);
  // One file from each of the five good archives; the missing archive adds nothing.
  EXPECT_EQ(treeOf(data() / "dest").size(), 5u);
}

TEST_F(EUExZipTest, AnArchiveExpandingBeyondTheLimitIsRefused) {
  // Each entry is 1 MiB and fits the limit of 2 MiB, but the three add up to 3 MiB. The limit
  // therefore has to apply to the whole archive and not to each entry.
  harness.services.archiveLimits.maxBytes = 2 * kMebibyte;
  ASSERT_TRUE(
      writeTestArchive(data() / "bomb.zip", {TestEntry("a.bin", std::string(kMebibyte, '\0')),
                                             TestEntry("b.bin", std::string(kMebibyte, '\0')),
                                             TestEntry("c.bin", std::string(kMebibyte, '\0'))}));

  EXPECT_EQ(call("unzip", {"wgt://bomb.zip", "wgt://dest"}), kUnzipFailed);

  // The entries that fitted must not stay behind either. is_empty throws for a missing path, so
  // the folder itself has to exist.
  EXPECT_TRUE(fs::is_empty(data() / "dest"));
}

// With real threads: the answer still arrives on the main loop, and a
// plugin destroyed while its thread is unpacking neither crashes nor
// leaves the half-done work behind.
TEST_F(EUExZipTest, RealThreadsAnswerOnTheMainLoopAndStopWithThePlugin) {
  harness.platform.workOnThreads = true;
  std::vector<TestEntry> entries;
  // 64 MiB to unpack, so that the thread is likely to be still busy when the plugin is destroyed.
  // Zeros compress well and keep the archive small if it is compressed.
  for (int i = 0; i < 64; ++i) {
    entries.emplace_back("zeros" + std::to_string(i) + ".bin", std::string(kMebibyte, '\0'));
  }
  ASSERT_TRUE(writeTestArchive(data() / "big.zip", entries));
  ASSERT_TRUE(writeTestArchive(data() / "small.zip", {TestEntry("s.txt", "s")}));

  harness.call("zodZip", "unzip", {"wgt://small.zip", "wgt://small"});
  std::vector<std::string> answers;
  // Waits at most 1000 times 10 ms, about ten seconds, and stops at the first answer. The loop has
  // to be run here because the thread does not deliver to the page itself.
  for (int wait = 0; wait < 1000 && answers.empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    harness.platform.loop.runPending();
    answers = harness.takeEvaluated();
  }
  EXPECT_EQ(answers, std::vector<std::string>{kUnzipSucceeded});

  harness.call("zodZip", "unzip", {"wgt://big.zip", "wgt://big"});
  // Destroying the view takes the plugin with it. Running the loop afterwards shows that anything
  // the thread posted before it stopped does no harm.
  harness.view.reset();
  harness.platform.loop.runPending();

  std::error_code ec;
  // With the error code, a folder that was never created gives an empty range instead of an
  // exception, which is fine if the work stopped early. Names that begin with ".unzip-" are the
  // half-done files that must be gone, and rfind from position 0 returns 0 only for those.
  for (const auto& item : fs::directory_iterator(data() / "big", ec)) {
    EXPECT_NE(item.path().filename().string().rfind(".unzip-", 0), 0u) << item.path();
  }
}

}  // namespace
}  // namespace corvane
