// zodFileMgr.explorer: what the browser lists and what the user's taps do.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

#include "FileMgrFixture.h"
#include "bridge/EUExManager.h"
#include "platform/test/TestFileExplorer.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::FileExplorerUi;

class FileExplorerTest : public FileMgrTest {
 protected:
  platform::test::TestFileExplorer& ui() { return harness.platform.fileBrowser; }
  // The index of `name` in the listing shown.
  size_t indexOf(const std::string& name) {
    // A missing name records a failure but does not stop the test. The index returned is then one
    // past the last entry, so a following tap hits no row.
    const auto& entries = ui().listing().entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == name) {
        return i;
      }
    }
    ADD_FAILURE() << name << " is not listed";
    return entries.size();
  }
  const FileExplorer& explorer() {
    // The cast is unchecked and the result is dereferenced at once. It relies on the fixture
    // having registered EUExFileMgr and on an earlier "explorer" call that opened a browser.
    auto* plugin = static_cast<EUExFileMgr*>(harness.view->meZOdManager().plugin("zodFileMgr"));
    return *plugin->currentExplorer();
  }
  // The path is normalised as text, without touching the disk, because currentFolder() is compared
  // with it as an exact string.
  std::string home() const { return fs::path(harness.home()).lexically_normal().string(); }
};

TEST_F(FileExplorerTest, WithoutABrowserTheDeviceDoesNotSupportIt) {
  // The flag has to be cleared before the call. The refusal comes back as a cbError line with opId
  // 0, since "explorer" is given no opId.
  harness.platform.hasFileExplorer = false;
  EXPECT_EQ(run("explorer", {""}),
            std::vector<std::string>{errorLine(0, 1091008, "设备不支持错误")});
}

TEST_F(FileExplorerTest, ListsTheDocumentsFolderWithAnIconPerKind) {
  // The names cover the edges of extension matching. "a.JPG", "g.Mp4" and "p.XLS" show that case
  // does not matter; ".png" is a name with a leading dot and no extension, and "xjpg" lacks the
  // dot, so both get the unknown icon.
  const std::map<std::string, std::string> files = {
      {"a.JPG", "img/plugin_file_photo.png"},   {"b.jpeg", "img/plugin_file_photo.png"},
      {"c.png", "img/plugin_file_photo.png"},   {"d.gif", "img/plugin_file_photo.png"},
      {"e.mp3", "img/plugin_file_music.png"},   {"f.mov", "img/plugin_file_video.png"},
      {"g.Mp4", "img/plugin_file_video.png"},   {"h.avi", "img/plugin_file_video.png"},
      {"i.3gp", "img/plugin_file_video.png"},   {"j.zip", "img/plugin_file_zip.png"},
      {"k.txt", "img/plugin_file_txt.png"},     {"l.pdf", "img/plugin_file_pdf.png"},
      {"m.doc", "img/plugin_file_doc.png"},     {"n.docx", "img/plugin_file_doc.png"},
      {"o.ppt", "img/plugin_file_ppt.png"},     {"p.XLS", "img/plugin_file_excel.png"},
      {"q.bin", "img/plugin_file_unknown.png"}, {"noext", "img/plugin_file_unknown.png"},
      {".png", "img/plugin_file_unknown.png"},  {"xjpg", "img/plugin_file_unknown.png"},
  };
  for (const auto& [name, icon] : files) {
    writeBytes(harness.documents() / name, "x");
  }
  // A folder's icon depends on whether it holds anything, so one is left empty. "full" needs no
  // call of its own, as writeBytes creates the parent folders.
  fs::create_directories(harness.documents() / "empty");
  writeBytes(harness.documents() / "full" / "inner.txt", "inner");

  // Opening the browser evaluates nothing in the page; a line comes only once a file is picked.
  EXPECT_EQ(run("explorer", {""}), std::vector<std::string>{});
  ASSERT_TRUE(ui().isShown());
  const FileExplorerUi::Listing& listing = ui().listing();
  EXPECT_EQ(listing.title, "/Documents");
  EXPECT_TRUE(listing.canGoUp);
  // Keying by name leaves the order of the entries out of the test. A name that was not listed
  // reads as {false, ""}, which fails the comparison because each expected icon is non-empty.
  std::map<std::string, std::pair<bool, std::string>> shown;
  for (const auto& entry : listing.entries) {
    shown[entry.name] = {entry.isFolder, entry.iconName};
  }
  for (const auto& [name, icon] : files) {
    EXPECT_EQ(shown[name], std::make_pair(false, icon)) << name;
  }
  EXPECT_EQ(shown["empty"], std::make_pair(true, std::string("img/plugin_file_emptyfolder.png")));
  EXPECT_EQ(shown["full"], std::make_pair(true, std::string("img/plugin_file_folder.png")));
}

TEST_F(FileExplorerTest, FileRowsCarryTheirSizeAndCreationDate) {
  // 1536 bytes divided by 1024 is 1.5, shown with two decimals as "1.50 kB".
  writeBytes(harness.documents() / "k.txt", std::string(1536, 'k'));
  fs::create_directories(harness.documents() / "folder");
  run("explorer", {""});
  const auto& rows = explorer().rows();
  // Without this check an empty list would pass, because the loop below would have nothing to
  // compare.
  ASSERT_EQ(rows.size(), 2u);
  char today[16];
  // The expected date is today in local time, such as "2024-03-09". Those ten characters and the
  // terminator fit the 16-byte buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  // Rows are told apart by isFolder, so their order does not matter. A folder has an empty size
  // text, and its date is not checked.
  for (const ExplorerRow& row : rows) {
    if (row.isFolder) {
      EXPECT_EQ(row.sizeText, "");
      EXPECT_EQ(row.fileKind, filemgr::FileKind::kFolder);
    } else {
      EXPECT_EQ(row.sizeText, "1.50 kB");
      EXPECT_EQ(row.dateText, today);
      EXPECT_EQ(row.fileKind, filemgr::FileKind::kDocument);
    }
  }
}

TEST_F(FileExplorerTest, TapsOpenFoldersAndPickFiles) {
  fs::create_directories(harness.documents() / "empty");
  // The apostrophe would end a single-quoted script string if it were not escaped, and the Chinese
  // character takes several bytes. Both must come back unchanged in the answer.
  const fs::path picked = harness.documents() / "full" / "it's 中.txt";
  writeBytes(picked, "x");
  run("explorer", {""});
  // This count is the baseline: if tapping the empty folder listed anything again, it would rise.
  const int shows = ui().showCount();

  ui().tapEntry(indexOf("empty"));
  EXPECT_EQ(ui().showCount(), shows) << "an empty folder does nothing";
  // An index far beyond the listing must be ignored and leave the browser open.
  ui().tapEntry(99);
  EXPECT_TRUE(ui().isShown());

  ui().tapEntry(indexOf("full"));
  EXPECT_EQ(ui().listing().title, "/Documents/full");
  EXPECT_TRUE(ui().listing().canGoUp);

  // Earlier lines are drained here, so that the one line found after the tap can only come from
  // the pick.
  harness.takeEvaluated();
  ui().tapEntry(indexOf("it's 中.txt"));
  const std::vector<std::string> lines = harness.takeEvaluated();
  ASSERT_EQ(lines.size(), 1u);
  const std::optional<Answer> pick = parseAnswer(lines[0]);
  ASSERT_TRUE(pick.has_value()) << lines[0];
  EXPECT_EQ(pick->name, "zodFileMgr.cbExplorer");
  EXPECT_EQ(pick->opId, 0);
  EXPECT_EQ(pick->second, 0);
  // The page receives the absolute path on disk, not the title form "/Documents/full/..." that the
  // browser shows.
  EXPECT_EQ(pick->value, picked.string());
  EXPECT_FALSE(ui().isShown());
}

TEST_F(FileExplorerTest, UpStopsAtTheHomeFolder) {
  // The file also keeps Documents from being empty. Tapping an empty folder does nothing, so the
  // tap on "Documents" at the end would otherwise not open it.
  writeBytes(harness.documents() / "d.txt", "d");
  run("explorer", {""});
  // The title is the path below the home folder, so it goes from "/Documents" to an empty text at
  // home, where canGoUp turns false. A second tap on Up must leave the folder as it is.
  ui().tapUp();
  EXPECT_EQ(explorer().currentFolder(), home());
  EXPECT_EQ(ui().listing().title, "");
  EXPECT_FALSE(ui().listing().canGoUp);
  ui().tapUp();
  EXPECT_EQ(explorer().currentFolder(), home());
  ui().tapEntry(indexOf("Documents"));
  EXPECT_EQ(ui().listing().title, "/Documents");
  EXPECT_TRUE(ui().listing().canGoUp);
}

TEST_F(FileExplorerTest, TheRootArgument) {
  fs::create_directories(wgt("photos"));
  writeBytes(wgt("photos/p.png"), "p");
  struct Case {
    std::string root;
    fs::path expected;
  };
  // Only an existing folder inside the widget's data is used as the root, with or without a
  // trailing slash. A missing path, a file, or a path that climbs out with ".." falls back to
  // Documents, just as the empty argument does.
  const Case cases[] = {
      {"wgt://photos", wgt("photos")},
      {"wgt://photos/", wgt("photos")},
      {"", harness.documents()},
      {"wgt://missing", harness.documents()},
      {"wgt://photos/p.png", harness.documents()},
      {"wgt://../../..", harness.documents()},
  };
  // The browser is not dismissed between cases; each call replaces the one before, so explorer()
  // is asked again after every run.
  for (const Case& c : cases) {
    run("explorer", {c.root});
    EXPECT_EQ(explorer().currentFolder(), c.expected.lexically_normal().string()) << c.root;
  }
}

TEST_F(FileExplorerTest, CancelAndANewPageDismissWithoutAnAnswer) {
  run("explorer", {""});
  harness.takeEvaluated();
  ui().tapCancel();
  EXPECT_FALSE(ui().isShown());
  EXPECT_EQ(harness.takeEvaluated(), std::vector<std::string>{});

  writeBytes(harness.documents() / "late.txt", "x");
  run("explorer", {""});
  // The index must be taken while the listing is still shown, because the tap that uses it comes
  // after the new page has closed the browser.
  const size_t late = indexOf("late.txt");
  harness.loadPage(harness.web().currentUrl());
  EXPECT_FALSE(ui().isShown());
  // Loading the page may evaluate lines of its own. They are dropped so that the last check sees
  // only what the late tap causes.
  harness.takeEvaluated();
  ui().tapEntry(late);
  EXPECT_EQ(harness.takeEvaluated(), std::vector<std::string>{});
}

TEST_F(FileExplorerTest, ASecondCallReplacesTheBrowser) {
  fs::create_directories(wgt("photos"));
  writeBytes(wgt("photos/p.png"), "p");
  run("explorer", {""});
  run("explorer", {"wgt://photos"});
  EXPECT_TRUE(ui().isShown());
  // One close belongs to the first browser; the second is still open.
  EXPECT_EQ(ui().closeCount(), 1);
  harness.takeEvaluated();
  // The tap must be resolved against the second listing, which gives a path in "photos" rather
  // than in Documents.
  ui().tapEntry(indexOf("p.png"));
  const std::vector<std::string> lines = harness.takeEvaluated();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(parseAnswer(lines[0])->value, wgt("photos/p.png").string());
}

}  // namespace
}  // namespace corvane::testing
