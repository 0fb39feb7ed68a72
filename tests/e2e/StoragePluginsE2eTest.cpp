// The storage plugins end to end: real pages in the real web view, with the
// engine's own plugin table and script stubs, work on files, a database,
// archives, the clipboard and the file browser, and check what comes back.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "E2eSupport.h"
#include "LocalHttpServer.h"
#include "RealEngineServices.h"
#include "archive/TestArchive.h"
#include "base/BUtility.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "platform/gtk/GtkFileExplorer.h"
#include "support/TempDir.h"
#include "widget/WWidget.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create folders, so the parents are made first. Binary mode keeps the line
// breaks as given, and the temporary stream closes at the end of its statement, so the text is
// written out before the caller goes on.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The texts the pages send and expect back: quotes of both kinds, a
// backslash, line breaks of both styles and characters beyond ASCII.
constexpr const char* kPageText = R"JS(
  var sample = "say \"hi\", it's me\nline two\r\nback\\slash 中文 ü 😀 end";
  function finish(result) {
    if (window.testResult === undefined) window.testResult = result;
  }
  zodCorvane.cbError = function (opId, code, text) { finish('error ' + code + ' ' + text); };
)JS";

// Each test gets a new home folder, engine and view. A test either calls runPage, or calls
// loadPage, acts on the native side itself and then asks for pageResult.
class StoragePluginsE2eTest : public ::testing::Test {
 protected:
  // The view is made in the constructor's body, after the member initializers have run, because it
  // needs `services` from the finished engine.
  StoragePluginsE2eTest() { view = std::make_unique<VAzazuzoView>(services, kViewMain); }

  // Loads a page whose window.zodOnload runs `script`.
  void loadPage(const std::string& script) {
    // kPageText and the script land in the same function, so the script can use `sample` and
    // `finish` directly, and an engine error ends the page with its code and text. Since `finish`
    // keeps the first result, later callbacks can't overwrite a failure.
    const std::string html =
        "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
        "<script>window.zodOnload = function () {" +
        std::string(kPageText) + script + "};</script></body></html>";
    // The base address lies in the data folder, so the page counts as a local file of the widget.
    view->loadHtml(html, "file://" + (dataFolder / "index.html").string());
  }

  // Waits until the page sets window.testResult and returns it.
  std::string pageResult(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    // An empty string stands for "not yet", both when testResult is undefined and when the
    // evaluation gives no value. A page must therefore finish with some text; one that doesn't
    // within the limit yields "no result", which no test expects.
    std::string result;
    runUntil(
        [&] {
          result = view->stringByEvaluatingJavaScriptFromString(
                           "window.testResult === undefined ? '' : String(window.testResult)")
                       .value_or("");
          return !result.empty();
        },
        limit);
    return result.empty() ? "no result" : result;
  }

  std::string runPage(const std::string& script) {
    loadPage(script);
    return pageResult();
  }

  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the view goes before the engine it uses, and the engine before the folder it works
  // in. The two references are bound from the engine and must stay below it.
  testing::TempDir home;
  RealEngineServices engine{home.path(), testResources()};
  const fs::path& dataFolder = engine.dataFolder();
  BrowserServices& services = engine.services();
  std::unique_ptr<VAzazuzoView> view;
};

// The same text as `sample` in kPageText, here as the UTF-8 bytes expected on disk and on the
// clipboard. The two must be changed together.
const std::string kSampleBytes = "say \"hi\", it's me\nline two\r\nback\\slash 中文 ü 😀 end";

// The calls at the script's end are issued in one go, and the checks rely on the answers coming in
// that order: getFileSize is last, so both reads are in by then. Mode '0' replaces the content,
// while ' 1 ', spaces included, appends. The size is compared in UTF-8 bytes, not characters. In
// the paged read each "\n" turns into '<br/>&nbsp;&nbsp;', so a "\r\n" leaves its "\r" in front of
// the tag.
TEST_F(StoragePluginsE2eTest, FilesAreWrittenReadBackAndPaged) {
  const std::string result = runPage(R"JS(
    var extra = '\n+ 追加 \'more\'';
    var reads = [];
    zodFileMgr.cbCreateFile = function (opId, type, code) {
      if (code !== 0) finish('createFile answered ' + code);
    };
    zodFileMgr.cbOpenFile = function (opId, type, code) {
      if (code !== 0) finish('openFile answered ' + code);
    };
    zodFileMgr.cbReadFile = function (opId, type, text) { reads.push(text); };
    zodFileMgr.cbGetFileSize = function (opId, type, size) {
      var expected = new TextEncoder().encode(sample + extra).length;
      if (reads[0] !== sample) return finish('first read ' + JSON.stringify(reads[0]));
      if (reads[1] !== sample + extra) return finish('second read ' + JSON.stringify(reads[1]));
      if (size !== expected) return finish('size ' + size + ' not ' + expected);
      zodFileMgr.openFile('2', 'wgt://notes/a.txt', '1');
      zodFileMgr.readNext('2', '4096');
    };
    zodFileMgr.cbReadNext = function (opId, type, page) {
      var expected = (sample + extra).split('\n').join('<br/>&nbsp;&nbsp;');
      if (page !== expected) return finish('page ' + JSON.stringify(page));
      zodFileMgr.createFile('3', 'wgt://trash/inner/b.txt');
      zodFileMgr.deleteFileByPath('wgt://trash');
      zodFileMgr.isFileExistByPath('wgt://trash/inner/b.txt');
    };
    zodFileMgr.cbDeleteFileByPath = function (opId, type, code) {
      if (code !== 0) finish('delete answered ' + code);
    };
    zodFileMgr.cbIsFileExistByPath = function (opId, type, exists) {
      finish(exists === 0 ? 'ok' : 'deleted file still exists');
    };
    zodFileMgr.createFile('1', 'wgt://notes/a.txt');
    zodFileMgr.writeFile('1', '0', 'replaced by the next write');
    zodFileMgr.writeFile('1', '0', sample);
    zodFileMgr.readFile('1', '-1');
    zodFileMgr.writeFile('1', ' 1 ', extra);
    zodFileMgr.readFile('1', '-1');
    zodFileMgr.getFileSize('1');
  )JS");
  EXPECT_EQ(result, "ok");
  // What the page read back is what is on disk, as UTF-8.
  EXPECT_EQ(fileContents(dataFolder / "notes" / "a.txt"), kSampleBytes + "\n+ 追加 'more'");
  // The page only asked about the inner file; this shows that the folder around it went too.
  EXPECT_FALSE(fs::exists(dataFolder / "trash"));
}

// Answers are stored under their operation id and judged in the close callback, since closing is
// the last call. The insert into a missing table fails inside the transaction, so ending it
// answers 1 and row 9 is undone: the count stays 2. A NULL column has no key in the expected row,
// as `note` is absent for id 7. `canonical` sorts the keys so that column order doesn't matter,
// and quotes in the sample are doubled for SQL.
TEST_F(StoragePluginsE2eTest, QueriesAnswerJsonThePageCanParse) {
  const std::string result = runPage(R"JS(
    var failures = [];
    function expectCode(what, code, want) {
      if (code !== want) failures.push(what + ' answered ' + code);
    }
    function canonical(rows) {
      return JSON.stringify(rows.map(function (row) {
        var keys = Object.keys(row).sort(), out = {};
        keys.forEach(function (k) { out[k] = row[k]; });
        return out;
      }));
    }
    var answers = {};
    zodDataBaseMgr.cbOpenDataBase = function (opId, type, code) { expectCode('open', code, 0); };
    zodDataBaseMgr.cbExecuteSql = function (opId, type, code) { answers[opId] = code; };
    zodDataBaseMgr.cbTransaction = function (opId, type, code) { answers[opId] = code; };
    zodDataBaseMgr.cbSelectSql = function (opId, type, json) {
      if (type !== 1) return finish('select ' + opId + ' failed');
      answers[opId] = JSON.parse(json);
    };
    zodDataBaseMgr.cbCloseDataBase = function (opId, type, code) {
      expectCode('create', answers[4], 0);
      expectCode('insert', answers[5], 0);
      expectCode('insert in transaction', answers[7], 0);
      expectCode('bad insert', answers[8], 1);
      expectCode('rolled back transaction', answers[9], 1);
      expectCode('close', code, 0);
      var want = [{ id: 7, name: sample, price: 2.5 },
                  { id: 8, name: 'plain', price: 0.25, note: 'x' }];
      if (canonical(answers[6]) !== canonical(want)) {
        failures.push('rows ' + JSON.stringify(answers[6]));
      }
      if (JSON.stringify(answers[10]) !== '[{"n":2}]') {
        failures.push('after rollback ' + JSON.stringify(answers[10]));
      }
      finish(failures.length === 0 ? 'ok' : failures.join('; '));
    };
    var quoted = "'" + sample.split("'").join("''") + "'";
    zodDataBaseMgr.openDataBase('shop.db', '3');
    zodDataBaseMgr.executeSql('shop.db', '4',
        'CREATE TABLE item (id INTEGER, name TEXT, price REAL, note TEXT)');
    zodDataBaseMgr.executeSql('shop.db', '5', 'INSERT INTO item VALUES (7, ' + quoted +
        ", 2.5, NULL), (8, 'plain', 0.25, 'x')");
    zodDataBaseMgr.selectSql('shop.db', '6', 'SELECT * FROM item ORDER BY id');
    zodDataBaseMgr.beginTransaction('shop.db', '7');
    zodDataBaseMgr.executeSql('shop.db', '7', "INSERT INTO item VALUES (9, 'gone', 1, NULL)");
    zodDataBaseMgr.executeSql('shop.db', '8', 'INSERT INTO missing VALUES (1)');
    zodDataBaseMgr.endTransaction('shop.db', '9');
    zodDataBaseMgr.selectSql('shop.db', '10', 'SELECT count(*) AS n FROM item');
    zodDataBaseMgr.closeDataBase('shop.db', '11');
  )JS");
  EXPECT_EQ(result, "ok");
  // The database lives under the home's Documents folder, not in the widget's data folder.
  EXPECT_TRUE(fs::is_regular_file(home / "Documents" / "database" / "shop.db"));
}

// Zipping is asked for after the source files are made, and each later step starts in the callback
// of the one before. The archive keeps the name of the zipped folder, so x.txt returns under
// unpacked/src/docs. openDir is what creates the empty folder, and kind 1 at the end means that it
// came back as a folder.
TEST_F(StoragePluginsE2eTest, AFolderIsZippedUnzippedElsewhereAndReadBack) {
  const std::string result = runPage(R"JS(
    zodFileMgr.cbCreateFile = function (opId, type, code) {
      if (code !== 0) finish('createFile answered ' + code);
    };
    zodZip.cbZip = function (opId, type, code) {
      if (code !== 0) return finish('zip answered ' + code);
      zodZip.unzip('wgt://out/src.zip', 'wgt://unpacked');
    };
    zodZip.cbUnZip = function (opId, type, code) {
      if (code !== 0) return finish('unzip answered ' + code);
      zodFileMgr.openFile('2', 'wgt://unpacked/src/docs/x.txt', '1');
      zodFileMgr.readFile('2', '-1');
    };
    zodFileMgr.cbOpenFile = function (opId, type, code) {
      if (code !== 0) finish('the unpacked file is missing');
    };
    zodFileMgr.cbReadFile = function (opId, type, text) {
      if (text !== sample) return finish('read ' + JSON.stringify(text));
      zodFileMgr.getFileTypeByPath('wgt://unpacked/src/empty');
    };
    zodFileMgr.cbGetFileTypeByPath = function (opId, type, kind) {
      finish(kind === 1 ? 'ok' : 'the empty folder came back as ' + kind);
    };
    zodFileMgr.createFile('1', 'wgt://src/docs/x.txt');
    zodFileMgr.writeFile('1', '0', sample);
    zodFileMgr.openDir('3', 'wgt://src/empty');
    zodZip.zip('wgt://src', 'wgt://out/src.zip');
  )JS");
  EXPECT_EQ(result, "ok");
  EXPECT_EQ(fileContents(dataFolder / "unpacked" / "src" / "docs" / "x.txt"), kSampleBytes);
}

TEST_F(StoragePluginsE2eTest, AnArchiveBeyondTheUnzipLimitIsRefusedWithNothingLeft) {
  // Four entries of 1 MiB make 4 MiB against a limit of 2 MiB. No single entry exceeds the limit,
  // so only the sum across entries can cause the refusal.
  services.archiveLimits.maxBytes = 2 * kMebibyte;
  std::vector<testing::TestEntry> entries;
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
    entries.emplace_back(name, std::string(kMebibyte, '\0'));
  }
  // Stops here when the archive can't be written, because an answer of 1 would then say nothing
  // about the limit.
  ASSERT_TRUE(testing::writeTestArchive(dataFolder / "bomb.zip", entries));

  const std::string result = runPage(R"JS(
    zodZip.cbUnZip = function (opId, type, code) { finish('unzip answered ' + code); };
    zodZip.unzip('wgt://bomb.zip', 'wgt://unpacked');
  )JS");

  EXPECT_EQ(result, "unzip answered 1");
  // is_empty throws for a path that doesn't exist, so this expects the target folder to be there
  // with no unpacked entry left in it.
  EXPECT_TRUE(fs::is_empty(dataFolder / "unpacked"));
}

TEST_F(StoragePluginsE2eTest, TextIsCopiedToTheSystemClipboardAndPastedBack) {
  const std::string result = runPage(R"JS(
    zodClipboard.cbGetContent = function (opId, type, text) {
      finish(text === sample ? 'ok' : 'pasted ' + JSON.stringify(text));
    };
    zodClipboard.copy(sample);
    zodClipboard.getContent();
  )JS");
  EXPECT_EQ(result, "ok");

  // The text is on the display's clipboard, not only inside the engine.
  std::optional<std::string> onClipboard;
  // A separate flag is needed because an empty optional is also a valid answer, meaning no text.
  // It would otherwise look the same as no answer yet.
  bool answered = false;
  gtkPlatform().clipboard()->readText([&](std::optional<std::string> text) {
    onClipboard = std::move(text);
    answered = true;
  });
  // The answer may come only from a later turn of the main loop, which runUntil keeps going.
  ASSERT_TRUE(runUntil([&] { return answered; }));
  EXPECT_EQ(onClipboard.value_or("(none)"), kSampleBytes);
}

// --- The file browser's drawing -------------------------------------------------

GtkWidget* findNamed(GtkWidget* root, const char* name) {
  // Searches depth first, with the root itself included, and returns the first match. A null root
  // gives null, so the caller can check several lookups in one ASSERT.
  if (root == nullptr) {
    return nullptr;
  }
  if (g_strcmp0(gtk_widget_get_name(root), name) == 0) {
    return root;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findNamed(child, name)) {
      return found;
    }
  }
  return nullptr;
}

// The label's whole text must match, not a part of it: "b.txt" would not find a label "sub/b.txt".
// Labels at any depth below the root count.
bool holdsLabel(GtkWidget* root, const std::string& text) {
  if (GTK_IS_LABEL(root) && text == gtk_label_get_text(GTK_LABEL(root))) {
    return true;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (holdsLabel(child, text)) {
      return true;
    }
  }
  return false;
}

// The list's row showing `text`, or null.
GtkWidget* rowShowing(GtkWidget* list, const std::string& text) {
  // Only direct children of the list are rows, while the label may sit deep inside one. The row is
  // returned rather than the label, since the row is what gets activated.
  for (GtkWidget* row = gtk_widget_get_first_child(list); row;
       row = gtk_widget_get_next_sibling(row)) {
    if (holdsLabel(row, text)) {
      return row;
    }
  }
  return nullptr;
}

// Counts direct children whatever they show, so the blank row of an empty folder counts as one.
int rowCount(GtkWidget* list) {
  int count = 0;
  for (GtkWidget* row = gtk_widget_get_first_child(list); row;
       row = gtk_widget_get_next_sibling(row)) {
    ++count;
  }
  return count;
}

// Channels range from 0 to 255; alpha is left out.
struct Pixel {
  int red;
  int green;
  int blue;
};

// Gives nothing when the image can't be loaded or the point lies beyond its right or bottom edge.
// The coordinates must not be negative, as only the upper bounds are checked.
std::optional<Pixel> pixelAt(const std::string& png, int x, int y) {
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), &error);
  if (texture == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  std::optional<Pixel> pixel;
  if (x < width && y < height) {
    // Four bytes per pixel and rows without padding, matching the stride passed to the download.
    // In an image 320 wide, the point (160, 40) starts at byte (40 * 320 + 160) * 4 = 51840.
    std::vector<guchar> data(static_cast<size_t>(width) * height * 4);
    gdk_texture_download(texture, data.data(), static_cast<gsize>(width) * 4);
    // Downloads are B, G, R, A on little-endian machines.
    const guchar* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    pixel = Pixel{p[2], p[1], p[0]};
  }
  // The texture is owned here, so it is released whether or not the point was inside.
  g_object_unref(texture);
  return pixel;
}

// Uses local time, in the form the browser prints for a file's creation date. The text takes ten
// characters and a terminator, which fits the buffer.
std::string today() {
  char day[16] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  return day;
}

// Requires the platform's file explorer to be the GTK one, because the tests reach into its
// widgets.
platform::gtk::GtkFileExplorer& drawnExplorer() {
  return *dynamic_cast<platform::gtk::GtkFileExplorer*>(gtkPlatform().fileExplorer());
}

// GTK reports the child as revealed only when the transition has ended, so this stays false while
// the browser is still sliding in. The explorer's outer widget must be a GtkRevealer.
bool fullyShown(platform::gtk::GtkFileExplorer& explorer) {
  return explorer.isOnScreen() && gtk_revealer_get_child_revealed(GTK_REVEALER(explorer.widget()));
}

// Uses loadPage instead of runPage because the page can't finish until the test has picked a file
// in the native browser.
TEST_F(StoragePluginsE2eTest, TheBrowserIsDrawnAndAPickReachesThePage) {
  writeFile(dataFolder / "pick" / "a.txt", "first");
  writeFile(dataFolder / "pick" / "sub" / "b.txt", std::string(2048, 'b'));
  gtkPlatform().nativeWindow().present();
  loadPage(R"JS(
    zodFileMgr.cbExplorer = function (opId, type, path) {
      finish(opId + ',' + type + ',' + path);
    };
    zodFileMgr.explorer('wgt://pick');
  )JS");

  auto& explorer = drawnExplorer();
  // A screenshot taken during the transition would show the colours at other places, so wait for
  // its end.
  ASSERT_TRUE(runUntil([&] { return fullyShown(explorer); }));
  GtkWidget* list = findNamed(explorer.widget(), "explorer-list");
  GtkWidget* header = findNamed(explorer.widget(), "explorer-header");
  GtkWidget* up = findNamed(explorer.widget(), "explorer-up");
  ASSERT_TRUE(list && header && up);
  // The title shows the path from the home folder down, not the full path on disk.
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(header)), "/Documents/widgets/sample/pick");
  EXPECT_EQ(rowCount(list), 2);
  EXPECT_NE(rowShowing(list, "a.txt"), nullptr);
  EXPECT_NE(rowShowing(list, "sub"), nullptr);

  // Black navigation bar, grey header strip 64 points down, white list.
  const std::string shot = (home / "explorer.png").string();
  // Handles the events still pending, so that the window is up to date before it is captured.
  drainMainContext();
  ASSERT_TRUE(gtkPlatform().nativeWindow().saveScreenshot(shot));
  const auto bar = pixelAt(shot, 160, 40);
  const auto strip = pixelAt(shot, 300, 74);
  const auto below = pixelAt(shot, 300, 470);
  ASSERT_TRUE(bar && strip && below);
  // A sum of 0 is only possible when all three channels are 0. In the same way, the 3 * 255 below
  // requires each channel to be 255.
  EXPECT_EQ(bar->red + bar->green + bar->blue, 0);
  EXPECT_EQ(strip->red, 147);
  EXPECT_EQ(strip->green, 147);
  EXPECT_EQ(strip->blue, 147);
  EXPECT_EQ(below->red + below->green + below->blue, 3 * 255);

  // Into the folder, then pick the file inside it.
  GtkWidget* folder = rowShowing(list, "sub");
  ASSERT_NE(folder, nullptr);
  gtk_widget_activate(folder);
  // The same list widget is filled again for the new folder, so `list` and `header` stay usable,
  // but rows have to be looked up afresh.
  ASSERT_TRUE(runUntil([&] { return rowShowing(list, "b.txt") != nullptr; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(header)), "/Documents/widgets/sample/pick/sub");
  EXPECT_TRUE(gtk_widget_get_sensitive(up));
  // A file row shows its size and creation date.
  EXPECT_TRUE(holdsLabel(list, "2.00 kB    " + today()));
  gtk_widget_activate(rowShowing(list, "b.txt"));
  // The page joins id, type and path, so a pick arrives as id 0, type 0 and the file's absolute
  // path on disk, unlike the shortened title.
  EXPECT_EQ(pageResult(), "0,0," + (dataFolder / "pick" / "sub" / "b.txt").string());
  EXPECT_TRUE(runUntil([&] { return !explorer.isOnScreen(); }));
}

// The buttons and the blank row of an empty folder, on the drawing alone.
TEST_F(StoragePluginsE2eTest, TheBrowserButtonsReportAndAnEmptyFolderShowsABlankRow) {
  gtkPlatform().nativeWindow().present();
  auto& explorer = drawnExplorer();
  int opened = 0;
  int ups = 0;
  int cancels = 0;
  // The listing has no entries, so the one row counted below is the blank one.
  platform::FileExplorerUi::Listing listing;
  listing.title = "/empty";
  listing.canGoUp = false;
  explorer.show(
      listing, [&](size_t) { ++opened; }, [&] { ++ups; }, [&] { ++cancels; });
  GtkWidget* list = findNamed(explorer.widget(), "explorer-list");
  GtkWidget* up = findNamed(explorer.widget(), "explorer-up");
  GtkWidget* cancel = findNamed(explorer.widget(), "explorer-cancel");
  ASSERT_TRUE(list && up && cancel);
  // Buttons answer only once they are on the screen, as for a user.
  ASSERT_TRUE(runUntil([&] { return fullyShown(explorer); }));
  ASSERT_EQ(rowCount(list), 1);
  EXPECT_FALSE(gtk_widget_get_sensitive(up));
  // Activating the blank row must not report an opened entry; `opened` is checked at the end, once
  // late events have been handled.
  gtk_widget_activate(gtk_widget_get_first_child(list));

  // Shows a new listing while the browser is already open. The buttons found earlier are used
  // again, so show has to update the widgets in place.
  listing.canGoUp = true;
  explorer.show(
      listing, [&](size_t) { ++opened; }, [&] { ++ups; }, [&] { ++cancels; });
  EXPECT_TRUE(gtk_widget_get_sensitive(up));
  gtk_widget_activate(up);
  gtk_widget_activate(cancel);
  // Up is activated before cancel, so waiting for the cancel and then draining the loop gives the
  // earlier reports time to arrive. Only then can the counts of 0 and 1 be relied on.
  ASSERT_TRUE(runUntil([&] { return cancels == 1; }));
  drainMainContext();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(ups, 1);

  // The callbacks hold references to this test's local counters, so the browser is closed before
  // those go out of scope.
  explorer.close();
  EXPECT_TRUE(runUntil([&] { return !explorer.isOnScreen(); }));
}

}  // namespace
}  // namespace corvane::e2e

namespace corvane::e2e {
namespace {

// A page from another host that the widget lets use the bridge still
// reaches only the application's own folders.
TEST_F(StoragePluginsE2eTest, APageServedOverHttpCannotLeaveTheApplication) {
  testing::TempDir outside;
  writeFile(outside / "secret.txt", "secret");
  writeFile(outside / "folder" / "keep.txt", "keep");
  writeFile(home / "Documents" / "corvaneDB", "registry");
  const std::string secret = (outside / "secret.txt").string();
  std::string climb;
  // More steps up than the path has levels; the surplus ones stay at the root. Dropping the
  // leading slash of `secret` then gives "../../" and so on down to the full path of the file.
  for (int i = 0; i < 24; ++i) {
    climb += "../";
  }
  LocalHttpServer server;
  auto widget = std::make_shared<WWidget>();
  // The page's own host must be listed before loading, or the calls below would not test the
  // folder limits.
  widget->accessOrigins = {{server.url(""), false}};
  view->mwWgt = widget;
  // The page is built from raw pieces with the real paths spliced in between. The forms tried are
  // absolute file addresses, a climbing relative path, and '..' followed by an encoded zero byte.
  // Opening id 3 is the last call, and its answer publishes the collected list.
  server.serve("/page.html", R"(<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>
    <script>
    var answers = [];
    function record(name) {
      return function (opId, type, value) { answers.push(name + ':' + value); };
    }
    window.zodOnload = function () {
      zodCorvane.cbError = function (opId, code) { answers.push('error:' + code); };
      zodFileMgr.cbOpenFile = record('open');
      zodFileMgr.cbDeleteFileByPath = record('delete');
      zodZip.cbUnZip = record('unzip');
      zodFileMgr.openFile('1', 'file://)" +
                                 secret + R"(', '1');
      zodFileMgr.openFile('2', ')" +
                                 climb + secret.substr(1) + R"(', '1');
      zodFileMgr.deleteFileByPath('file://)" +
                                 (outside / "folder").string() + R"(');
      zodFileMgr.deleteFileByPath('box://..%00');
      zodFileMgr.deleteFileByPath('wgt://..%00');
      zodZip.unzip('box://none.zip', 'box://..%00');
      zodFileMgr.openFile('3', 'box://inside.txt', '4');
      zodFileMgr.cbOpenFile = function (opId, type, value) {
        answers.push('open:' + value);
        if (opId === 3) window.testResult = answers.join(' ');
      };
    };
    </script></body></html>)");
  view->loadUrl(server.url("/page.html"));
  const std::string result = pageResult();

  // The answers stand in call order: two opens, three deletes and one unzip refused with 1, then
  // the allowed open with 0. That last 0 proves the bridge was working, so the refusals don't
  // merely come from a page without access.
  EXPECT_EQ(result, "open:1 open:1 delete:1 delete:1 delete:1 unzip:1 open:0");
  EXPECT_EQ(fileContents(outside / "secret.txt"), "secret");
  EXPECT_EQ(fileContents(outside / "folder" / "keep.txt"), "keep");
  EXPECT_EQ(fileContents(home / "Documents" / "corvaneDB"), "registry");
  // The allowed open really created its file, and in the box folder under Documents.
  EXPECT_TRUE(fs::is_regular_file(home / "Documents" / "box" / "inside.txt"));
}

}  // namespace
}  // namespace corvane::e2e
