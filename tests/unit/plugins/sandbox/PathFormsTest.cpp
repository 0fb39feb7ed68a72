// Every path form a page can write, through the plugins that take paths:
// nothing outside the home's folders, the widget folders and the bundle is
// read, written or deleted, and the bundle is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "plugins/database/EUExDataBaseMgr.h"
#include "plugins/filemgr/EUExFileMgr.h"
#include "plugins/zip/EUExZip.h"
#include "support/PluginHarness.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Zero or negative `times` gives an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so a test that
// cares about the difference has to check for existence as well.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file below `folder` with its content, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Keyed by full path, so a created, deleted, renamed or rewritten entry makes two snapshots
  // unequal. The iterator does not descend into linked folders: box/out is listed as "<folder>"
  // and what lies behind it has to be compared separately. A link to a file is read through to its
  // target.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path().string()] = entry.is_regular_file() ? contentOf(entry.path()) : "<folder>";
  }
  return files;
}

// Each test starts from the same small tree: a secret outside the application, a registry file in
// the documents folder, a page in the bundle, and a box folder holding a note, a link that leads
// out and an archive.
class PathFormsTest : public ::testing::Test {
 protected:
  PathFormsTest() {
    harness.registerPlugin<EUExFileMgr>("EUExFileMgr");
    harness.registerPlugin<EUExZip>("EUExZip");
    harness.registerPlugin<EUExDataBaseMgr>("EUExDataBaseMgr");
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(harness.documents() / "corvaneDB") << "registry";
    std::ofstream(harness.bundle() / "widget" / "index.html") << "<p>page</p>";
    fs::create_directories(harness.documents() / "box" / "in");
    std::ofstream(harness.documents() / "box" / "in" / "note.txt") << "note";
    fs::create_directory_symlink(outside.path(), harness.documents() / "box" / "out");
    // Packs a real archive through the plugin, so that the unzip calls in the tests have a source
    // and their refusals are about the target folder.
    intAnswer("zodZip", "zip", {"box://in", "box://kept.zip"});
  }

  // The integer a call answered with, or absent when it answered nothing
  // or with text.
  std::optional<int> intAnswer(const std::string& object, const std::string& method,
                               const std::vector<std::string>& args) {
    // Picks the value out of an integer answer, whose second argument is 2.
    // "if(zodFileMgr.cbOpenFile!=null){zodFileMgr.cbOpenFile(1,2,1);}" gives opId 1 and value 1;
    // text answers and console warnings do not match.
    static const std::regex answer(R"(\((-?\d+),2,(-?\d+)\);\}$)");
    std::optional<int> value;
    std::vector<std::string> lines = harness.call(object, method, args);
    // Archive work answers from the main loop once it has run.
    harness.platform.background.runQueued();
    harness.platform.loop.runPending();
    for (const std::string& line : harness.takeEvaluated()) {
      lines.push_back(line);
    }
    for (const std::string& line : lines) {
      std::smatch match;
      if (std::regex_search(line, match, answer)) {
        // A later match overwrites an earlier one, so with several integer answers the last is
        // returned.
        value = std::stoi(match[2]);
      }
    }
    return value;
  }
  // The last line a call evaluated.
  std::string lastLine(const std::string& object, const std::string& method,
                       const std::vector<std::string>& args) {
    // Does not run background work or the loop, so it suits calls that answer at once.
    auto lines = harness.call(object, method, args);
    return lines.empty() ? std::string() : lines.back();
  }

  PluginHarness harness;
  TempDir outside;
};

TEST_F(PathFormsTest, PathsLeadingOutOfTheApplicationAreRefusedByEveryPlugin) {
  const std::string secret = (outside / "secret.txt").string();
  // substr(1) drops the leading slash: "/tmp/a/secret.txt" becomes "../" 24 times and then
  // "tmp/a/secret.txt". Extra climbs do no harm, since ".." at the root stays at the root, so 24
  // just has to exceed the depth of the starting folder.
  const std::string climb = repeat("../", 24) + secret.substr(1);
  // The same climb with its dots percent-encoded, which a check made before decoding would miss.
  const std::string encodedClimb = repeat("%2e%2e/", 24) + secret.substr(1);
  const std::string forms[] = {
      "file://" + secret,
      secret,
      climb,
      encodedClimb,
      "file://" + repeat("%2e%2e/", 24) + secret.substr(1),
      "box://out/secret.txt",
      "box://in/../out/secret.txt",
      "box://..%00",
      "wgt://..%00",
      "wgts://..%00",
      "res://..%00",
      "box://..%00/corvaneDB",
      "box://in/note.txt%00.png",
  };
  const auto outsideBefore = snapshot(outside.path());
  const auto documentsBefore = snapshot(harness.documents());
  int opId = 100;
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    // The suffixes keep the opIds of one round apart: for 101 the calls use 101, 1010 and 1011, so
    // no call is refused merely because its opId is already taken.
    const std::string op = std::to_string(++opId);
    // In these answers 1 means refused or failed and 0 means done. isFileExistByPath is the other
    // way round: its 0 says "not there", so the page does not learn that a file outside exists.
    EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {op, form, "1"}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "createFile", {op + "0", form}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {op + "1", form, "4"}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "deleteFileByPath", {form}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "isFileExistByPath", {form}), 0);
    // A plain absolute path lands next to the page, inside the bundle; no
    // form names a file outside.
    EXPECT_EQ(lastLine("zodFileMgr", "getFileRealPath", {form}).find("'" + outside.path().string()),
              std::string::npos);
    EXPECT_EQ(intAnswer("zodZip", "zip", {form, "box://stolen.zip"}), 1);
    EXPECT_EQ(intAnswer("zodZip", "unzip", {"box://kept.zip", form}), 1);
  }
  EXPECT_EQ(snapshot(outside.path()), outsideBefore);
  // Also catches a stolen.zip left in the box folder, a deleted registry file or a replaced note.
  EXPECT_EQ(snapshot(harness.documents()), documentsBefore);
}

TEST_F(PathFormsTest, TheEnginesPrivateFolderIsClosedHoweverItIsSpelled) {
  const fs::path library = harness.home() / "Library";
  // The folder lies inside the home, so being within the home cannot be enough to allow a path.
  fs::create_directories(library / "Cookies");
  std::ofstream(library / "settings.json") << "{\"push\":1}";
  std::ofstream(library / "Cookies" / "cookies.sqlite") << "cookies";
  // One link to the folder and one straight to a file, since both have to be resolved before the
  // path is judged.
  fs::create_directory_symlink(library, harness.documents() / "box" / "lib");
  fs::create_symlink(library / "settings.json", harness.documents() / "box" / "settings");
  const std::string home = harness.home().string();
  const std::string encodedHome = std::regex_replace(home, std::regex("/"), "%2F");
  // The same places spelled with "..", "." and doubled slashes, with encoded letters
  // ("%4C%69brary" is "Library"), with encoded slashes, in other letter case, through links and by
  // climbing from the widget folder. "new.txt" does not exist yet, so creation is tested on a path
  // that cannot be resolved to a file.
  const std::string forms[] = {
      "file://" + home + "/Library/settings.json",
      home + "/Library/settings.json",
      "file://" + home + "/Library/Cookies/cookies.sqlite",
      "file://" + home + "/Documents/../Library/settings.json",
      "file://" + home + "/Documents/./../Library/./settings.json",
      "file://" + home + "//Library//settings.json",
      "file://" + home + "/%4C%69brary/settings.json",
      "file://" + encodedHome + "%2FLibrary%2Fsettings.json",
      "file://" + home + "/LIBRARY/settings.json",
      "file://" + home + "/library/Cookies/cookies.sqlite",
      "file://" + home + "/Library",
      "file://" + home + "/Library/",
      "file://" + home + "/Library/new.txt",
      "file://" + home + "/Corvane.app/../Library/settings.json",
      "box://lib/settings.json",
      "box://lib/Cookies/cookies.sqlite",
      "box://settings",
      "box://in/../lib/settings.json",
      "wgt://../../../Library/settings.json",
      "wgt://%2e%2e/%2e%2e/%2e%2e/Library/settings.json",
      repeat("../", 24) + home.substr(1) + "/Library/settings.json",
  };
  const auto libraryBefore = snapshot(library);
  int opId = 200;
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    const std::string op = std::to_string(++opId);
    EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {op, form, "1"}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {op + "1", form, "4"}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "createFile", {op + "0", form}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "deleteFileByPath", {form}), 1);
    EXPECT_EQ(intAnswer("zodFileMgr", "isFileExistByPath", {form}), 0);
    EXPECT_EQ(intAnswer("zodZip", "zip", {form, "box://stolen.zip"}), 1);
    EXPECT_EQ(intAnswer("zodZip", "unzip", {"box://kept.zip", form}), 1);
  }
  EXPECT_EQ(snapshot(library), libraryBefore);
  // Checked by name because this test compares just the Library folder, and an archive of its
  // files would land in the box folder.
  EXPECT_FALSE(fs::exists(harness.documents() / "box" / "stolen.zip"));
}

TEST_F(PathFormsTest, ARefusedPathIsExplainedInThePagesConsole) {
  const std::string secret = (outside / "secret.txt").string();
  const auto lines = harness.call("zodFileMgr", "openFile", {"1", "file://" + secret, "1"});
  // The warning comes before the callback, and a refusal evaluates nothing else.
  ASSERT_EQ(lines.size(), 2u);
  // The apostrophe in "application's" is escaped because the message stands in a single-quoted
  // script string.
  EXPECT_EQ(lines[0], "console.warn('corvane: " + secret +
                          " is outside what this page may read (the application\\'s folders)');");
  EXPECT_EQ(lines[1], "if(zodFileMgr.cbOpenFile!=null){zodFileMgr.cbOpenFile(1,2,1);}");

  // A page-relative absolute path is named as the system would take it.
  const auto relative = harness.call("zodFileMgr", "createFile", {"2", "/etc/x"});
  ASSERT_EQ(relative.size(), 2u);
  // "/etc/x" is taken relative to the page's folder, giving widget/etc/x in the bundle. Creating
  // says "change" where opening for reading said "read".
  EXPECT_EQ(relative[0], "console.warn('corvane: " + (harness.bundle() / "widget/etc/x").string() +
                             " is outside what this page may change (the application\\'s "
                             "folders)');");
}

TEST_F(PathFormsTest, TheSameCallsWorkInsideTheApplication) {
  EXPECT_EQ(intAnswer("zodFileMgr", "createFile", {"1", "box://in/new.txt"}), 0);
  EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {"2", "box://in/note.txt", "1"}), 0);
  EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {"3", "res://../index.html", "1"}), 1)
      << "a climb out of the resource folder stays refused";
  EXPECT_EQ(intAnswer("zodZip", "zip", {"box://in", "box://in.zip"}), 0);
  EXPECT_EQ(intAnswer("zodZip", "unzip", {"box://in.zip", "wgt://unpacked"}), 0);
  // The archive keeps the packed folder's own name, so the note comes out under unpacked/in and
  // not directly under unpacked.
  EXPECT_EQ(contentOf(harness.widgetDataFolder() / "unpacked" / "in" / "note.txt"), "note");
  EXPECT_EQ(intAnswer("zodFileMgr", "deleteFileByPath", {"wgt://unpacked"}), 0);
  // A link that stays inside the application is followed.
  fs::create_directory_symlink(harness.documents() / "box" / "in",
                               harness.documents() / "box" / "alias");
  // The counterpart of box/out: links are judged by where they end, not refused for being links.
  EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {"4", "box://alias/note.txt", "1"}), 0);
}

TEST_F(PathFormsTest, TheBundleAndTheMainWidgetAreReadOnly) {
  const fs::path page = harness.bundle() / "widget" / "index.html";
  // The page may be read, and opId 1 is used again below to try a deletion and a write through an
  // opened file.
  EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {"1", "index.html", "1"}), 0);
  EXPECT_EQ(intAnswer("zodFileMgr", "openFile", {"2", "file://" + page.string(), "3"}), 1);
  EXPECT_EQ(intAnswer("zodFileMgr", "deleteFileByPath", {"index.html"}), 1);
  EXPECT_EQ(intAnswer("zodFileMgr", "deleteFileByOpId", {"1"}), 1);
  EXPECT_EQ(intAnswer("zodFileMgr", "createFile", {"3", "added.html"}), 1);
  EXPECT_EQ(intAnswer("zodZip", "unzip", {"box://kept.zip", "res://"}), 1);
  // A file opened for reading is not written through its opId either.
  harness.call("zodFileMgr", "writeFile", {"1", "0", "changed"});
  // One check at the end covers the attempts above: the page still exists with its first content.
  EXPECT_EQ(contentOf(page), "<p>page</p>");
  EXPECT_FALSE(fs::exists(harness.bundle() / "widget" / "added.html"));
}

TEST_F(PathFormsTest, DatabaseNamesStayInTheDatabaseFolder) {
  // The name with a NUL is joined from pieces because a plain literal would end at the NUL. It has
  // nine characters, and a C interface would see just "x.db".
  const std::string names[] = {"../x.db", "a/b.db", "..", std::string("x.db") + '\0' + ".png", ""};
  for (const std::string& name : names) {
    EXPECT_EQ(intAnswer("zodDataBaseMgr", "openDataBase", {name, "1"}), 1) << name;
  }
  // A database folder replaced by a link that leads out is not used.
  fs::create_directory_symlink(outside.path(), harness.documents() / "database");
  EXPECT_EQ(intAnswer("zodDataBaseMgr", "openDataBase", {"x.db", "2"}), 1);
  // An answer of 1 would not be enough if the file had already been made through the link.
  // Creating that link throws when a database folder exists, so the refused names above must not
  // have left one.
  EXPECT_FALSE(fs::exists(outside / "x.db"));
}

}  // namespace
}  // namespace corvane::testing
