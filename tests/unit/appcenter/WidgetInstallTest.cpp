/*
 * Installs small archives built on the spot into a temporary widgets folder and compares the
 * folder before and after. A good archive must replace the whole folder of its app id, and a
 * refused one must change nothing. The fixture writes two versions of the same widget, and the
 * tests add bad archives next to them. Limits are passed in with each call, so one test can
 * tighten them without touching the shared ones.
 */
#include "appcenter/WidgetInstall.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The ASSERT macros need a void function and leave only this helper: a failure here is recorded,
// but the caller goes on.
void writeZip(const fs::path& path, const Entries& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    zipCloseFileInZip(zip);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A file that cannot be opened reads as empty text, so a comparison with real content still fails.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything in the widgets folder, hidden folders included, as relative paths.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  // Directory iteration has no fixed order, so two listings can be compared only after sorting.
  std::sort(names.begin(), names.end());
  return names;
}

class WidgetInstallTest : public ::testing::Test {
 protected:
  WidgetInstallTest() {
    // Only the first version holds old.js, which is how a test can tell replacing the folder from
    // unpacking over it.
    writeZip(dir / "v1.zip", {{"1001/config.xml", "<widget appId='1001'/>"},
                              {"1001/index.html", "one"},
                              {"1001/old.js", "old"}});
    writeZip(dir / "v2.zip",
             {{"1001/config.xml", "<widget appId='1001'/>"}, {"1001/index.html", "two"}});
  }
  fs::path widgets() const { return dir / "Documents" / "widgets"; }

  testing::TempDir dir;
  ExtractLimits limits;
};

TEST_F(WidgetInstallTest, InstallsIntoItsOwnFolderAndReplacesAnEarlierVersionWhole) {
  ASSERT_EQ(installWidgetArchive(dir / "v1.zip", widgets(), "1001", limits),
            InstallOutcome::Installed);
  EXPECT_EQ(readText(widgets() / "1001" / "index.html"), "one");
  ASSERT_EQ(installWidgetArchive(dir / "v2.zip", widgets(), "1001", limits),
            InstallOutcome::Installed);
  EXPECT_EQ(readText(widgets() / "1001" / "index.html"), "two");
  // Neither old.js nor a leftover working folder may show up, hidden ones included.
  EXPECT_EQ(listing(widgets()),
            (std::vector<std::string>{"1001", "1001/config.xml", "1001/index.html"}));
}

TEST_F(WidgetInstallTest, RefusedArchivesLeaveEveryInstalledWidgetAsItWas) {
  ASSERT_EQ(installWidgetArchive(dir / "v1.zip", widgets(), "1001", limits),
            InstallOutcome::Installed);
  // A second widget stands by as the target that the misdirected archives name.
  fs::create_directories(widgets() / "2002");
  std::ofstream(widgets() / "2002" / "index.html") << "other";
  const auto before = listing(widgets());

  writeZip(dir / "other-top.zip", {{"2002/index.html", "overwritten"}});
  writeZip(dir / "slip.zip", {{"1001/../2002/index.html", "overwritten"}});
  // The first entry is in the right folder and the second is not, so looking at the first entry
  // alone would let this archive through.
  writeZip(dir / "mixed.zip", {{"1001/index.html", "x"}, {"2002/index.html", "overwritten"}});
  writeZip(dir / "big.zip", {{"1001/index.html", std::string(300000, 'x')}});
  std::ofstream(dir / "garbage.zip") << "PK not really";
  {
    // A download cut short: the first half of a good archive.
    const std::string whole = readText(dir / "v2.zip");
    std::ofstream(dir / "cut.zip", std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  ExtractLimits small = limits;
  // The 300000 bytes of big.zip exceed this limit, while the other archives hold only a few bytes
  // and must be refused for their own reasons.
  small.maxBytes = 100000;

  struct Case {
    std::string archive;
    std::string appId;
    InstallOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"other-top.zip", "1001", InstallOutcome::WrongTopFolder},
      {"slip.zip", "1001", InstallOutcome::WrongTopFolder},
      {"mixed.zip", "1001", InstallOutcome::WrongTopFolder},
      {"big.zip", "1001", InstallOutcome::TooLarge},
      {"garbage.zip", "1001", InstallOutcome::Damaged},
      {"cut.zip", "1001", InstallOutcome::Damaged},
      {"v2.zip", "../2002", InstallOutcome::BadAppId},
      {"v2.zip", "1001x", InstallOutcome::BadAppId},
      {"v2.zip", "", InstallOutcome::BadAppId},
  };
  // The cases share one widgets folder, so anything a refused archive left behind would also show
  // in the cases after it.
  for (const auto& c : cases) {
    EXPECT_EQ(installWidgetArchive(dir / c.archive, widgets(), c.appId, small), c.outcome)
        << c.archive << " as " << c.appId;
    EXPECT_EQ(listing(widgets()), before) << c.archive << " as " << c.appId;
  }
  // The listing compares names only; an overwritten file would keep its name, so the contents are
  // checked as well.
  EXPECT_EQ(readText(widgets() / "1001" / "index.html"), "one");
  EXPECT_EQ(readText(widgets() / "2002" / "index.html"), "other");

  // The next try of a good archive works.
  EXPECT_EQ(installWidgetArchive(dir / "v2.zip", widgets(), "1001", limits),
            InstallOutcome::Installed);
}

TEST(DecimalAppIdTest, OnlyPlainDecimalNumbersAreAppIds) {
  for (const char* good : {"0", "1001", "999999999999999999"}) {
    EXPECT_TRUE(isDecimalAppId(good)) << good;
  }
  // The last value is nineteen nines, which no longer fits a signed 64-bit integer (at most
  // 9223372036854775807); the longest good value has eighteen.
  for (const char* bad : {"", "-1", "1e3", " 1", "1 ", "12a", "..", "1/2", "9999999999999999999"}) {
    EXPECT_FALSE(isDecimalAppId(bad)) << bad;
  }
}

}  // namespace
}  // namespace corvane
