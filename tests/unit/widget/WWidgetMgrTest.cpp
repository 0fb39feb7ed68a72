/*
 * Runs WWidgetMgr against real folders and a real registry database below a temporary directory.
 * The fixture points the BUtility settings at a resource folder and a Documents folder and writes
 * a main widget config.xml at version 1.0. A test then writes further config.xml files, asks a
 * manager for widgets, and compares the returned records, which hold absolute paths, with the rows
 * in wgtTab, which hold relative ones. A second manager in the same test plays the next
 * application start: it gets what the first one did from the disk. Loading the main widget creates
 * wgtTab, so it comes before lookups that store other widgets.
 */
#include "widget/WWidgetMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/ZipPacker.h"
#include "base/BUtility.h"
#include "platform/DeviceProfile.h"
#include "support/TempDir.h"
#include "unit/archive/TestArchive.h"
#include "widget/WidgetSQL.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The main widget's data folder is named after this id, so it shows up in expected paths such as
// Documents/apps/10001.
constexpr const char* kMainAppId = "10001";

// The name is built from both arguments, for example "Name 20001 2.0", so a record's widgetName
// tells which state of the file it was read from. The extra text goes in unescaped just before the
// closing tag and has to be well-formed XML itself.
std::string configXml(const std::string& appId, const std::string& version,
                      const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<widget appId=\"" + appId + "\" version=\"" +
         version + "\" channelCode=\"ch\">\n\t<name>Name " + appId + " " + version +
         "</name>\n\t<content src=\"index.html\"/>\n\t<icon src=\"icon.png\"/>\n" + extra +
         "</widget>\n";
}

// Replaces an existing file completely, which is how tests play an update of an installed widget.
void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The temporary stream is destroyed at the end of this statement. That flushes and closes the
  // file before the caller lets a manager read it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A missing file reads as an empty string, so a comparison with the expected text fails with a
// message instead of stopping the test.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GoogleTest builds a new fixture for each test, so rows and files of one test are not seen by the
// next. The BUtility settings outlive the fixture and are therefore set again in the constructor.
class WWidgetMgrTest : public ::testing::Test {
 protected:
  WWidgetMgrTest() {
    fs::create_directories(docs());
    fs::create_directories(res());
    BUtility::setHomePath(dir.path());
    BUtility::setQuorelDocument(docs());
    BUtility::setResourcePath(res());
    BUtility::setQuorelDevMode("NO");
    profile.deviceIdentifier = "device-7";
    // Members are initialised before the constructor body runs, so dir is usable here although it
    // is declared further down.
    writeMainConfig("1.0");
  }
  // A test may have switched development mode on. Without this reset the setting would reach tests
  // that run later in the same process and do not use this fixture.
  ~WWidgetMgrTest() override { BUtility::setQuorelDevMode("NO"); }

  fs::path docs() const { return dir / "Documents"; }
  fs::path res() const { return dir / "Corvane.app"; }
  std::string docsText() const { return docs().string(); }
  std::string resText() const { return res().string(); }

  // Only a manager created afterwards is expected to notice the new file. A different version
  // makes that manager drop the whole table, while the same version leaves the stored row in use.
  void writeMainConfig(const std::string& version, const std::string& extra = "") {
    writeFile(res() / "widget" / "config.xml", configXml(kMainAppId, version, extra));
  }
  // Folder name and app id agree here, which a lookup by app id requires. The test for a folder
  // naming another app id writes its file by hand for that reason.
  void writeSubConfig(const std::string& appId, const std::string& version) {
    writeFile(docs() / "widgets" / appId / "config.xml", configXml(appId, version));
  }

  // Opens a connection of its own on the managers' database file, so it sees what they have
  // written and not what they hold in memory. The check is an EXPECT because a fatal ASSERT cannot
  // be used in a function that returns a value.
  WidgetSQL registry() {
    WidgetSQL sql(WidgetFolders{.resourceFolder = resText(), .documentsFolder = docsText()});
    EXPECT_TRUE(sql.Open_database(WidgetSQL::kDatabaseName));
    return sql;
  }
  // Column 1 of a two-column query against the registry, as stored.
  std::string stored(const std::string& query, const SqlParams& params = {}) {
    // The select reads column 1 counted from 0, so queries put a filler such as 0 or wgtType
    // first. A query without a result gives "<absent>", which then appears in the failure message.
    return registry().select(query, params).value_or("<absent>");
  }
  // Counts arrive as text, so they are compared with "2" and not with 2.
  std::string rowCount() { return stored("select 0, count(*) from wgtTab"); }
  // Counts rows of every kind with this app id. If a sub widget and a widget-app widget share one,
  // the answer is "2" until one of them is removed.
  std::string rowsOf(const std::string& appId) {
    return stored("select 0, count(*) from wgtTab where appId=?", {appId});
  }

  // Gives null when the manager has no main widget after loading, so callers check the result
  // before using it.
  WidgetPtr loadedMain(WWidgetMgr& manager) {
    manager.loadMainWidget();
    return manager.mainWidget();
  }

  testing::TempDir dir;
  // Managers receive the address of this object. As a fixture member it outlives the managers that
  // are local to a test body.
  platform::DeviceProfile profile;
};

TEST_F(WWidgetMgrTest, FirstLaunchStoresRelativeRowAndUsesAbsolutePaths) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  EXPECT_EQ(manager.mainWidget(), nullptr) << "absent before loading";

  const WidgetPtr main = loadedMain(manager);
  ASSERT_NE(main, nullptr);
  // Compares pointers: both accessors hand out the same shared record, not two equal copies.
  EXPECT_EQ(manager.wMainWgt(), main);
  EXPECT_TRUE(fs::is_regular_file(docs() / "corvaneDB"));
  EXPECT_EQ(main->appId, kMainAppId);
  EXPECT_EQ(main->ver, "1.0");
  EXPECT_EQ(main->wgtType, kWgtTypeMain);
  EXPECT_EQ(main->imei, "device-7");
  EXPECT_EQ(main->widgetPath, resText() + "/widget");
  EXPECT_EQ(main->indexUrl, "file://" + resText() + "/widget/index.html");
  EXPECT_EQ(main->iconPath, "file://" + resText() + "/widget/icon.png");
  EXPECT_EQ(main->openAdStatus, 0);

  EXPECT_EQ(rowCount(), "1");
  EXPECT_EQ(stored("select wgtType, widgetPath from wgtTab"), "widget");
  EXPECT_EQ(stored("select wgtType, indexUrl from wgtTab"), "widget/index.html");
  EXPECT_EQ(stored("select 0, wgtType from wgtTab"), "1");
}

TEST_F(WWidgetMgrTest, UnchangedVersionReusesTheStoredRow) {
  {
    // The scope ends this manager before the row is edited below, so the edit cannot be mixed up
    // with anything it still holds.
    WWidgetMgr first;
    first.setDeviceProfile(&profile);
    ASSERT_NE(loadedMain(first), nullptr);
  }
  // Marks that only the stored row carries: a rewrite from "config.xml"
  // would lose the name, a dropped table the sub widget's row.
  ASSERT_TRUE(registry().updateSql("update wgtTab set widgetName=? where wgtType=1", {"kept"}));
  // Adds a second row with a higher id than the main one. If the next start dropped the table, the
  // count would fall from 2 to 1.
  writeSubConfig("20001", "1.0");
  WWidgetMgr installer;
  installer.setDeviceProfile(&profile);
  installer.loadMainWidget();
  ASSERT_NE(installer.wgtDataByAppId("20001"), nullptr);
  // The id tells a row left in place from one deleted and added again: SQLite gives a new row an
  // id above the highest present, and the sub widget's row already lies above the main one.
  const std::string mainRowId = stored("select 0, id from wgtTab where wgtType=1");

  WWidgetMgr second;

  second.setDeviceProfile(&profile);
  const WidgetPtr main = loadedMain(second);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->widgetName, "kept");
  EXPECT_EQ(main->widgetPath, resText() + "/widget");
  EXPECT_EQ(main->indexUrl, "file://" + resText() + "/widget/index.html");
  EXPECT_EQ(rowCount(), "2");
  EXPECT_EQ(stored("select 0, id from wgtTab where wgtType=1"), mainRowId);
}

// A new main version clears the complete table, including rows of widgets that did not change
// themselves. The sub widget's files stay on disk, so what disappears is its record and not its
// installation.
TEST_F(WWidgetMgrTest, ChangedVersionDropsAllRowsAndWritesTheMainRowAnew) {
  WWidgetMgr first;
  first.setDeviceProfile(&profile);
  first.loadMainWidget();
  writeSubConfig("20001", "1.0");
  ASSERT_NE(first.wgtDataByAppId("20001"), nullptr);
  ASSERT_EQ(rowCount(), "2");

  // Written while the first manager still exists. The new version is picked up by the second one,
  // which compares it with the stored "1.0".
  writeMainConfig("2.0");
  WWidgetMgr second;
  second.setDeviceProfile(&profile);
  const WidgetPtr main = loadedMain(second);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->ver, "2.0");
  EXPECT_EQ(main->widgetName, "Name 10001 2.0");
  EXPECT_EQ(main->widgetPath, resText() + "/widget");
  EXPECT_EQ(rowCount(), "1");
  EXPECT_EQ(stored("select 0, ver from wgtTab where wgtType=1"), "2.0");
  EXPECT_EQ(rowsOf("20001"), "0");
}

// A folder with another app id is another widget, even at the same version
// and with nothing else changed: it never takes over the stored record.
TEST_F(WWidgetMgrTest, AnotherAppIdAtTheSameVersionIsAnotherMainWidget) {
  WWidgetMgr first;
  first.setDeviceProfile(&profile);
  first.loadMainWidget();
  writeSubConfig("20001", "1.0");
  ASSERT_NE(first.wgtDataByAppId("20001"), nullptr);
  ASSERT_EQ(rowCount(), "2");

  // The main app id goes from 10001 to 20002 in the first pass and on to 30003 in the second. The
  // ids must differ: with the same id twice, the second pass would find a matching record and show
  // no change of widget.
  for (const bool devMode : {false, true}) {
    SCOPED_TRACE(devMode ? "development mode" : "release mode");
    BUtility::setQuorelDevMode(devMode ? "YES" : "NO");
    const std::string appId = devMode ? "30003" : "20002";
    writeFile(res() / "widget" / "config.xml", configXml(appId, "1.0"));
    WWidgetMgr second;
    second.setDeviceProfile(&profile);
    ::testing::internal::CaptureStderr();
    const WidgetPtr main = loadedMain(second);
    // Ends the capture before the first ASSERT. A failing ASSERT leaves the test at once and would
    // otherwise leave stderr redirected for the tests after it.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->appId, appId);
    EXPECT_EQ(main->widgetName, "Name " + appId + " 1.0");
    // The data folder follows the app id although the widget's files still lie in the same
    // resource folder, so the new widget does not get the data of the old one.
    EXPECT_EQ(second.curWidgetPath(*main), docsText() + "/apps/" + appId);
    EXPECT_EQ(stored("select 0, appId from wgtTab where wgtType=1"), appId);
    EXPECT_EQ(rowsOf("20001"), "0") << "the other widget's records are dropped";
    // The message about an unchanged version belongs to an edited config.xml of the same widget. A
    // changed app id has to be reported as a change of widget instead.
    EXPECT_EQ(said.find("version (1.0) did not"), std::string::npos) << said;
    EXPECT_NE(said.find("the main widget is now " + appId), std::string::npos) << said;
  }
}

// A sub widget folder whose config.xml names another app id is not that
// other widget: its row stays as it was and the folder gives no widget.
TEST_F(WWidgetMgrTest, ASubWidgetFolderNamingAnotherAppIdLeavesThatWidgetAlone) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  manager.loadMainWidget();
  writeSubConfig("20002", "1.0");
  ASSERT_NE(manager.wgtDataByAppId("20002"), nullptr);
  const std::string before = stored("select 0, widgetPath from wgtTab where appId=?", {"20002"});

  // Folder 20001 claims to be 20002 at version 2.0. If rows were matched by the id in the file
  // alone, the row of 20002 would now take version 2.0 and the path widgets/20001.
  writeFile(docs() / "widgets" / "20001" / "config.xml", configXml("20002", "2.0"));
  WWidgetMgr later;
  later.setDeviceProfile(&profile);
  later.loadMainWidget();
  EXPECT_EQ(later.wgtDataByAppId("20001"), nullptr);
  EXPECT_EQ(stored("select 0, widgetPath from wgtTab where appId=?", {"20002"}), before);
  EXPECT_EQ(stored("select 0, ver from wgtTab where appId=?", {"20002"}), "1.0");
  EXPECT_EQ(rowsOf("20001"), "0");
}

// Here both the file and the stored row lack a version, and the two absences have to count as
// equal. If they did not, each start would drop the table and lose the rows of installed widgets
// too.
TEST_F(WWidgetMgrTest, MainWidgetWithoutVersionIsNotRewrittenAtEveryStart) {
  writeFile(res() / "widget" / "config.xml",
            "<widget appId=\"10001\"><content src=\"index.html\"/></widget>");
  WWidgetMgr first;
  first.setDeviceProfile(&profile);
  first.loadMainWidget();
  // The marked name exists only in the row, so finding it after the next start proves that the row
  // was not written again.
  ASSERT_TRUE(registry().updateSql("update wgtTab set widgetName=? where wgtType=1", {"kept"}));

  WWidgetMgr second;

  second.setDeviceProfile(&profile);
  const WidgetPtr main = loadedMain(second);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->widgetName, "kept");
}

TEST_F(WWidgetMgrTest, MainWidgetWithoutConfigIsBuiltFromTheDefaults) {
  // The fixture constructor has written this file, so the missing configuration has to be produced
  // by deleting it. No device profile is set either; loading works without one.
  fs::remove(res() / "widget" / "config.xml");
  WWidgetMgr first;
  const WidgetPtr main = loadedMain(first);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->wgtType, kWgtTypeMain);
  EXPECT_EQ(main->appId, std::nullopt);
  EXPECT_EQ(main->widgetPath, resText() + "/widget");
  EXPECT_EQ(main->showMySpace, kShowMySpaceEntry | kShowMoreWidgetsEntry);
  EXPECT_EQ(main->orientation, 1);
  EXPECT_EQ(main->obfuscation, 0);
  EXPECT_EQ(stored("select 0, count(*) from wgtTab where wgtType=1"), "1");
  // Without an app id the data folder takes the literal name "(null)". The folder is still
  // created, including its subfolders.
  EXPECT_TRUE(fs::is_directory(docs() / "apps" / "(null)" / "photo"));

  // The next start finds that row again instead of adding one.
  WWidgetMgr second;
  ASSERT_NE(loadedMain(second), nullptr);
  EXPECT_EQ(rowCount(), "1");
}

// One app id used by a sub widget, by a widget of the widget-app folder and
// by the main widget: each keeps its own row, folder and kind.
TEST_F(WWidgetMgrTest, WidgetsOfDifferentKindsSharingAnAppIdKeepTheirOwnRows) {
  WWidgetMgr manager;
  // Stores the main row first, so the lookups below meet a table in which 10001 already belongs to
  // a widget of another kind.
  manager.loadMainWidget();
  const fs::path apps = docs() / "corvane" / "widgetapp";
  // The folder is called "shared" while the app id is 50005. Widgets of this folder are found by
  // listing it, so the two names need not agree, unlike for sub widgets.
  writeFile(apps / "shared" / "config.xml", configXml("50005", "1.0"));
  ASSERT_EQ(manager.widgetNumber(), 1);
  writeSubConfig("50005", "2.0");
  writeSubConfig(kMainAppId, "9.0");

  // For both ids a row of another kind exists already: type 3 for 50005 and type 1 for 10001. A
  // lookup by app id alone would answer with that row, and its type and path would differ from the
  // ones expected here.
  for (const std::string appId : {"50005", kMainAppId}) {
    SCOPED_TRACE(appId);
    const WidgetPtr sub = manager.wgtDataByAppId(appId);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->wgtType, kWgtTypeSub);
    EXPECT_EQ(sub->widgetPath, docsText() + "/widgets/" + appId);
  }
  EXPECT_EQ(stored("select 0, widgetPath from wgtTab where appId=? and wgtType=3", {"50005"}),
            "corvane/widgetapp/shared");
  // The sub widget with the main app id has version 9.0. Reading "1.0" here shows that storing it
  // did not overwrite the main row.
  EXPECT_EQ(stored("select 0, ver from wgtTab where wgtType=1"), "1.0");

  // Listing the widget-app folder again leaves the sub widget's row alone.
  ASSERT_EQ(manager.widgetNumber(), 1);
  EXPECT_EQ(manager.wgtDataByID(0)->widgetPath, docsText() + "/corvane/widgetapp/shared");
  EXPECT_EQ(stored("select 0, widgetPath from wgtTab where appId=? and wgtType=2", {"50005"}),
            "widgets/50005");

  // A later run answers the sub widget from its own row, unchanged version.
  WWidgetMgr later;
  const WidgetPtr again = later.wgtDataByAppId("50005");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->wgtType, kWgtTypeSub);
  // Version 2.0 comes from the sub widget's config.xml, while the widget-app folder has 1.0, so
  // the value shows which of the two rows was used.
  EXPECT_EQ(again->ver, "2.0");

  // Removing the installed widget leaves the other kinds' rows.
  EXPECT_TRUE(later.removeWgtByAppId("50005"));
  EXPECT_TRUE(later.removeWgtByAppId(kMainAppId));
  // The remaining row is the one of the widget-app folder.
  EXPECT_EQ(rowsOf("50005"), "1");
  EXPECT_EQ(stored("select 0, count(*) from wgtTab where wgtType=1"), "1");
  // Still false although a row with this app id exists, because removal looks at sub widgets only.
  EXPECT_FALSE(later.removeWgtByAppId("50005"));
}

TEST_F(WWidgetMgrTest, MySpaceShowsBothEntriesUnlessTurnedOff) {
  // A missing element counts the same as "true". Both entries are bits of one number, so turning
  // My Space off clears the two together and stores 0.
  const struct {
    const char* element;
    int expected;
  } cases[] = {
      {"", kShowMySpaceEntry | kShowMoreWidgetsEntry},
      {"<showMySpace>true</showMySpace>", kShowMySpaceEntry | kShowMoreWidgetsEntry},
      {"<showMySpace>false</showMySpace>", 0},
  };
  // Gives the versions v1, v2 and v3. The fixture's 1.0 is overwritten before the first load.
  int launch = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // A new version each time, so that the row is written from the file.
    writeMainConfig("v" + std::to_string(++launch), c.element);
    WWidgetMgr manager;
    manager.setDeviceProfile(&profile);
    const WidgetPtr main = loadedMain(manager);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->showMySpace, c.expected);
    EXPECT_EQ(stored("select 0, showMySpace from wgtTab where wgtType=1"),
              std::to_string(c.expected));
  }
}

TEST_F(WWidgetMgrTest, LoadingPreparesTheDocumentsFolders) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  manager.loadMainWidget();
  const fs::path data = docs() / "apps" / kMainAppId;
  for (const char* name : {"video", "audio", "photo", "myspace"}) {
    EXPECT_TRUE(fs::is_directory(data / name)) << name;
  }
  EXPECT_TRUE(fs::is_directory(docs() / "widgets"));
  // Twenty numbered folders are expected, and the checks after the loop look one step beyond each
  // end, at 21 and 0. They have no config.xml and so do not count as widgets when the folder is
  // listed.
  for (int slot = 1; slot <= 20; ++slot) {
    EXPECT_TRUE(fs::is_directory(docs() / "corvane" / "widgetapp" / std::to_string(slot))) << slot;
  }
  EXPECT_FALSE(fs::exists(docs() / "corvane" / "widgetapp" / "21"));
  EXPECT_FALSE(fs::exists(docs() / "corvane" / "widgetapp" / "0"));
}

TEST_F(WWidgetMgrTest, AppCenterPagesStartFromTheConfiguredServerAndAreNotStored) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  // Set before any page is requested, since the page addresses are this base followed by a fixed
  // path.
  manager.setAppCenterBaseUrl("http://apps.example");
  manager.loadMainWidget();

  const WidgetPtr login = manager.wgtDataByAppId(WWidgetMgr::kLoginAppId);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->indexUrl, "http://apps.example/oauth2/getLoginList.do");
  // The page's data folder lies inside the main widget's data folder, apps/10001, so it depends on
  // which main widget is loaded.
  EXPECT_EQ(login->widgetPath, docsText() + "/apps/10001/9999998");
  EXPECT_EQ(login->wgtType, kWgtTypeAppCenter);

  const WidgetPtr more = manager.wgtDataByAppId(WWidgetMgr::kMoreAppsAppId);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->indexUrl, "http://apps.example/common/appcenter.html?platFormId=0&pageindex=1");
  EXPECT_EQ(more->widgetPath, docsText() + "/apps/10001/9999997");

  // These records are made on request and leave no row, so a changed server address cannot meet an
  // outdated one in the registry.
  EXPECT_EQ(rowsOf(WWidgetMgr::kLoginAppId), "0");
  EXPECT_EQ(rowsOf(WWidgetMgr::kMoreAppsAppId), "0");
}

TEST_F(WWidgetMgrTest, DevelopmentModeUnpacksTheSampleOnceInsteadOfAppCenterPages) {
  // Has to precede loading, because the sample is unpacked during loadMainWidget(). The fixture
  // starts in release mode.
  BUtility::setQuorelDevMode("YES");
  const fs::path source = dir / "sample" / "config.xml";
  writeFile(source, configXml("hi", "1.0"));
  // The archive lies beside the main widget's files, and the folder it is unpacked to carries the
  // archive's name without ".zip".
  ASSERT_EQ(ZipPacker::pack(source, res() / "widget" / "hiQuorel.zip"), PackOutcome::Packed);

  const fs::path unpacked = docs() / "corvane" / "widgetapp" / "hiQuorel" / "config.xml";
  WWidgetMgr first;
  first.setDeviceProfile(&profile);
  first.loadMainWidget();
  EXPECT_EQ(readFile(unpacked), configXml("hi", "1.0"));
  EXPECT_EQ(first.wgtDataByAppId(WWidgetMgr::kLoginAppId), nullptr);
  EXPECT_EQ(first.widgetNumber(), 1);

  // An unpacked sample is the user's to change.
  writeFile(unpacked, configXml("hi", "edited"));
  WWidgetMgr second;
  second.setDeviceProfile(&profile);
  second.loadMainWidget();
  // A start that unpacked the archive again would bring back version "1.0" and discard the edit.
  EXPECT_EQ(readFile(unpacked), configXml("hi", "edited"));
}

TEST_F(WWidgetMgrTest, SampleExpandingBeyondTheUnzipLimitIsNotUnpacked) {
  BUtility::setQuorelDevMode("YES");
  // The config.xml comes first and would fit the limit by itself. The padding brings the expanded
  // size to more than 2 MiB, twice what is allowed below.
  ASSERT_TRUE(testing::writeTestArchive(
      res() / "widget" / "hiQuorel.zip",
      {testing::TestEntry("config.xml", configXml("hi", "1.0")),
       testing::TestEntry("padding.bin", std::string(2 * kMebibyte, '\0'))}));
  ExtractLimits limits;
  limits.maxBytes = kMebibyte;

  WWidgetMgr manager;
  // The limits apply to the unpacking inside loadMainWidget() and therefore have to be set before
  // it.
  manager.setArchiveLimits(limits);
  manager.loadMainWidget();

  const fs::path target = docs() / "corvane" / "widgetapp" / "hiQuorel";
  // Accepts either no folder or an empty one. What must not happen is that config.xml stays
  // behind, because the half-unpacked sample would then be listed as a widget.
  EXPECT_TRUE(!fs::exists(target) || fs::is_empty(target));
  EXPECT_EQ(manager.widgetNumber(), 0);
}

// Follows one sub widget through three runs: built from its files, refreshed after a version
// change, and then answered from its row. Within a run the record already handed out is used
// again.
TEST_F(WWidgetMgrTest, SubWidgetIsBuiltOnceAndReReadWhenItsVersionChanges) {
  {
    // This manager creates wgtTab. The later ones look up the sub widget without loading the main
    // widget first.
    WWidgetMgr setup;
    setup.setDeviceProfile(&profile);
    setup.loadMainWidget();
  }
  writeSubConfig("20001", "1.0");
  WWidgetMgr first;
  first.setDeviceProfile(&profile);
  const WidgetPtr built = first.wgtDataByAppId("20001");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->wgtType, kWgtTypeSub);
  EXPECT_EQ(built->imei, "device-7");
  EXPECT_EQ(built->widgetPath, docsText() + "/widgets/20001");
  EXPECT_EQ(built->indexUrl, "file://" + docsText() + "/widgets/20001/index.html");
  EXPECT_EQ(stored("select 0, widgetPath from wgtTab where appId=?", {"20001"}), "widgets/20001");
  const std::string rowId = stored("select 0, id from wgtTab where appId=?", {"20001"});

  // Within a run the first record stays, whatever happens to the files.
  writeSubConfig("20001", "2.0");
  // Pointer equality shows that the manager returned the record it holds instead of reading the
  // file, which now says 2.0.
  EXPECT_EQ(first.wgtDataByAppId("20001"), built);
  EXPECT_EQ(built->ver, "1.0");

  // The next run sees the new version and refreshes the same row.
  WWidgetMgr second;
  second.setDeviceProfile(&profile);
  const WidgetPtr reread = second.wgtDataByAppId("20001");
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->ver, "2.0");
  EXPECT_EQ(reread->widgetName, "Name 20001 2.0");
  EXPECT_EQ(rowsOf("20001"), "1");
  // The same id means that the row was updated in place. Deleting and adding it could also leave
  // one row, so the count alone would not show this.
  EXPECT_EQ(stored("select 0, id from wgtTab where appId=?", {"20001"}), rowId);
  EXPECT_EQ(stored("select 0, ver from wgtTab where appId=?", {"20001"}), "2.0");

  // An unchanged version is answered from the row, not the file.
  ASSERT_TRUE(registry().updateSql("update wgtTab set widgetName=? where appId=?",
                                   {"from the row", "20001"}));
  WWidgetMgr third;
  third.setDeviceProfile(&profile);
  // File and row both say 2.0, so the name comes from the row. Had the file been read again, it
  // would be "Name 20001 2.0".
  const WidgetPtr fromRow = third.wgtDataByAppId("20001");
  ASSERT_NE(fromRow, nullptr);
  EXPECT_EQ(fromRow->widgetName, "from the row");
  EXPECT_EQ(fromRow->widgetPath, docsText() + "/widgets/20001");
}

TEST_F(WWidgetMgrTest, SubWidgetWithoutFilesFallsBackToItsRowOrAbsent) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  manager.loadMainWidget();
  // This null answer is not remembered: the same manager finds the widget a few lines later, once
  // its files exist.
  EXPECT_EQ(manager.wgtDataByAppId("20002"), nullptr);

  writeSubConfig("20002", "1.0");
  ASSERT_NE(manager.wgtDataByAppId("20002"), nullptr);
  // Leaves the row without files. The next manager can then answer from the registry alone.
  fs::remove_all(docs() / "widgets" / "20002");

  WWidgetMgr later;

  later.setDeviceProfile(&profile);
  const WidgetPtr stale = later.wgtDataByAppId("20002");
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(stale->ver, "1.0");
  // Files installed afterwards are seen in the same run.
  writeSubConfig("20002", "3.0");
  // A record taken from the row for want of files is not kept for the whole run, in contrast to
  // one confirmed by a config.xml. Otherwise this lookup would return version 1.0 again.
  const WidgetPtr installed = later.wgtDataByAppId("20002");
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->ver, "3.0");
}

TEST_F(WWidgetMgrTest, RemovingForgetsTheWidgetAndItsRows) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  manager.loadMainWidget();
  writeSubConfig("20003", "1.0");
  // Holding this pointer keeps the old record alive, so a new one cannot be placed at the same
  // address and the comparison of pointers below means something.
  const WidgetPtr before = manager.wgtDataByAppId("20003");
  ASSERT_NE(before, nullptr);

  // Returns whether a row was deleted. The widget's files stay on disk, which is why the lookup
  // further down can build it again.
  EXPECT_TRUE(manager.removeWgtByAppId("20003"));
  EXPECT_EQ(rowsOf("20003"), "0");
  EXPECT_FALSE(manager.removeWgtByAppId("20003")) << "no row left to delete";
  EXPECT_EQ(rowsOf(kMainAppId), "1");

  const WidgetPtr after = manager.wgtDataByAppId("20003");
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "built again after being forgotten";
  EXPECT_EQ(rowsOf("20003"), "1");
}

TEST_F(WWidgetMgrTest, WidgetNumberCountsOnlyVisibleEntriesWithAConfig) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  const fs::path apps = docs() / "corvane" / "widgetapp";
  // Asked before anything is loaded: there is neither a folder nor a table yet, and the answer is
  // 0 and not a failure.
  EXPECT_EQ(manager.widgetNumber(), 0);
  EXPECT_TRUE(fs::is_directory(apps)) << "a missing folder is created";

  manager.loadMainWidget();
  // Of the four entries written here just "good" counts. The others each miss one condition: a
  // visible name, a config.xml inside, or being a folder at all.
  writeFile(apps / ".hidden" / "config.xml", configXml("h", "1.0"));
  writeFile(apps / "good" / "config.xml", configXml("30001", "1.0"));
  fs::create_directories(apps / "empty");
  writeFile(apps / "plain-file", "not a widget");

  EXPECT_EQ(manager.widgetNumber(), 1);
  EXPECT_EQ(manager.widgetNumber(), 1) << "listing again replaces the rows";
  EXPECT_EQ(rowsOf("30001"), "1");
  // The index starts at 0, so with one widget listed both 1 and -1 lie outside the list and give
  // null.
  const WidgetPtr good = manager.wgtDataByID(0);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->appId, "30001");
  EXPECT_EQ(good->wgtType, kWgtTypeWidgetApp);
  EXPECT_EQ(good->widgetPath, docsText() + "/corvane/widgetapp/good");
  EXPECT_EQ(good->indexUrl, "file://" + docsText() + "/corvane/widgetapp/good/index.html");
  EXPECT_EQ(manager.wgtDataByID(1), nullptr);
  EXPECT_EQ(manager.wgtDataByID(-1), nullptr);

  fs::remove_all(apps / "good");
  // Counting again notices the deleted folder, and index 0, valid a moment ago, gives null
  // afterwards.
  EXPECT_EQ(manager.widgetNumber(), 0);
  EXPECT_EQ(manager.wgtDataByID(0), nullptr);
  EXPECT_EQ(rowsOf(kMainAppId), "1") << "only widget-app rows are replaced";
}

// The place for data depends on the kind. A main widget gets Documents/apps/ plus its app id,
// because its widgetPath is the resource folder, while a sub widget uses its widgetPath itself.
// The records are built by hand, without registry or config.xml.
TEST_F(WWidgetMgrTest, CurWidgetPathCreatesTheDataFolder) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  WWidget main;
  main.wgtType = kWgtTypeMain;
  main.appId = "30003";
  main.widgetPath = resText() + "/widget";
  EXPECT_EQ(manager.curWidgetPath(main), docsText() + "/apps/30003");
  EXPECT_TRUE(fs::is_directory(docs() / "apps" / "30003"));

  WWidget sub;
  sub.wgtType = kWgtTypeSub;
  sub.appId = "30004";
  sub.widgetPath = docsText() + "/widgets/30004";
  EXPECT_EQ(manager.curWidgetPath(sub), docsText() + "/widgets/30004");
  EXPECT_TRUE(fs::is_directory(docs() / "widgets" / "30004"));

  // A record without app id and path has no data folder, and the answer is an empty string.
  EXPECT_EQ(manager.curWidgetPath(WWidget{}), "");
}

// A plug-in's files are looked up in the folder "plugin" below its host's files, but its
// widgetPath names the host's data folder. For the main widget these are two places, one in the
// resource folder and one below Documents/apps; for a sub widget as host both start from its own
// folder.
TEST_F(WWidgetMgrTest, PluginWidgetsReadFromTheirFolderAndKeepDataWithTheirHost) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  const WidgetPtr main = loadedMain(manager);
  ASSERT_NE(main, nullptr);
  writeFile(res() / "widget" / "plugin" / "p1" / "config.xml", configXml("p1", "1.0"));

  const WidgetPtr plugin = manager.wgtPluginDataByAppId("p1", *main);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->wgtType, kWgtTypePlugin);
  EXPECT_EQ(plugin->indexUrl, "file://" + resText() + "/widget/plugin/p1/index.html");
  EXPECT_EQ(plugin->iconPath, "file://" + resText() + "/widget/plugin/p1/icon.png");
  EXPECT_EQ(plugin->widgetPath, docsText() + "/apps/10001");
  EXPECT_EQ(rowsOf("p1"), "0") << "plug-in widgets are never stored";

  writeSubConfig("20004", "1.0");
  const WidgetPtr host = manager.wgtDataByAppId("20004");
  ASSERT_NE(host, nullptr);
  writeFile(docs() / "widgets" / "20004" / "plugin" / "p2" / "config.xml", configXml("p2", "1"));
  const WidgetPtr nested = manager.wgtPluginDataByAppId("p2", *host);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->indexUrl, "file://" + docsText() + "/widgets/20004/plugin/p2/index.html");
  EXPECT_EQ(nested->widgetPath, host->widgetPath);

  // The lookup is bound to the host passed in. A plug-in installed for 20004 is not found through
  // the main widget.
  EXPECT_EQ(manager.wgtPluginDataByAppId("p2", *main), nullptr);
  EXPECT_EQ(manager.wgtPluginDataByAppId("p1", WWidget{}), nullptr) << "host without folder";
}

TEST_F(WWidgetMgrTest, AppIdsThatLeaveTheirFolderAreRefused) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  const WidgetPtr main = loadedMain(manager);
  ASSERT_NE(main, nullptr);
  // Configurations waiting wherever an escaping id would lead; the main
  // widget's own file is one of them ("plugin/..").
  writeFile(docs() / "config.xml", configXml("outside", "1"));
  writeFile(docs() / "widgets" / "config.xml", configXml("outside", "1"));
  writeFile(docs() / "escape" / "config.xml", configXml("outside", "1"));
  writeFile(res() / "widget" / "escape" / "config.xml", configXml("outside", "1"));
  // The system resolves "a/.." through a real folder named "a". Without it, such an id would fail
  // because the path does not exist and not because it was refused.
  fs::create_directories(docs() / "widgets" / "a");
  fs::create_directories(res() / "widget" / "plugin" / "a");

  // Seen from Documents/widgets, ".." leads to Documents, "../escape" and "a/../../escape" both
  // lead to Documents/escape, and "." , "a/.." and the empty id stay at the widgets folder itself,
  // which is not the folder of a widget either.
  for (const std::string appId : {"..", ".", "../escape", "a/../../escape", "a/..", "", "/x"}) {
    SCOPED_TRACE("app id '" + appId + "'");
    EXPECT_EQ(manager.wgtDataByAppId(appId), nullptr);
    EXPECT_EQ(manager.wgtPluginDataByAppId(appId, *main), nullptr);
  }
  EXPECT_EQ(rowCount(), "1") << "nothing stored for refused ids";

  // Dots inside a name do not leave the folder.
  writeSubConfig("a..b", "1");
  // The check has to look at whole path components; searching the id for ".." would turn this
  // widget away.
  EXPECT_NE(manager.wgtDataByAppId("a..b"), nullptr);
}

TEST_F(WWidgetMgrTest, WriteWgtToDBRefreshesTheRowOfItsAppIdOrAddsOne) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  WWidget record;
  record.appId = "40004";
  record.ver = "1";
  record.wgtType = kWgtTypeSub;
  record.widgetPath = "widgets/40004";

  // With CreateTab::No a missing table makes the write fail; with Yes it is created first. Once it
  // exists, No is enough, as the third write shows.
  EXPECT_FALSE(manager.writeWgtToDB(record, WWidgetMgr::CreateTab::No)) << "no table yet";
  EXPECT_TRUE(manager.writeWgtToDB(record, WWidgetMgr::CreateTab::Yes));
  // The app id and the kind stay the same, so the next write has to find the row just added and
  // update it, leaving the count at 1.
  record.ver = "2";
  EXPECT_TRUE(manager.writeWgtToDB(record, WWidgetMgr::CreateTab::No));
  EXPECT_EQ(rowsOf("40004"), "1");
  EXPECT_EQ(stored("select 0, ver from wgtTab where appId=?", {"40004"}), "2");
  EXPECT_EQ(record.corvaneId, std::nullopt) << "no platform id stored";
}

TEST_F(WWidgetMgrTest, StoredPlatformIdIsReportedAndGivenToNewRecords) {
  WWidgetMgr manager;
  manager.setDeviceProfile(&profile);
  EXPECT_FALSE(manager.isHaveCorvaneId());
  EXPECT_EQ(manager.corvaneID(), std::nullopt);

  // Stored through another connection after the manager has already answered "absent". The manager
  // has to look again and not rely on its first answer.
  ASSERT_TRUE(registry().storeCorvaneId("P-1"));
  EXPECT_TRUE(manager.isHaveCorvaneId());
  EXPECT_EQ(manager.corvaneID(), "P-1");

  // The id has to be stored before this load, since it is copied into the record and its row when
  // they are made.
  const WidgetPtr main = loadedMain(manager);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->corvaneId, "P-1");
  EXPECT_EQ(stored("select 0, corvaneId from wgtTab where wgtType=1"), "P-1");
  writeFile(res() / "widget" / "plugin" / "p1" / "config.xml", configXml("p1", "1.0"));
  const WidgetPtr plugin = manager.wgtPluginDataByAppId("p1", *main);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->corvaneId, "P-1");
}

// Needs no fixture, because the engine version touches neither folders nor registry. Setting an
// empty string takes the version back to absent.
TEST(WWidgetMgrSettingsTest, EngineVersionIsAbsentUnlessGiven) {
  WWidgetMgr manager;
  EXPECT_EQ(manager.CorvaneVersion(), std::nullopt);
  manager.setEngineVersion("3.1.0");
  EXPECT_EQ(manager.CorvaneVersion(), "3.1.0");
  manager.setEngineVersion("");
  EXPECT_EQ(manager.CorvaneVersion(), std::nullopt);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The fixture is visible here because unnamed namespaces reopened in one source file are the same
// namespace.
TEST_F(WWidgetMgrTest, AnEditedConfigWithTheSameVersionIsNoticed) {
  // Plays one complete application start and returns the main widget's name with everything
  // written to stderr during the load. The name is returned as a copy, since the manager ends with
  // the lambda.
  const auto start = [this] {
    WWidgetMgr manager;
    manager.setDeviceProfile(&profile);
    ::testing::internal::CaptureStderr();
    WidgetPtr main = loadedMain(manager);
    const std::string said = ::testing::internal::GetCapturedStderr();
    return std::make_pair(main ? main->widgetName.value_or("") : "<none>", said);
  };
  // The first start writes the row. Its output is not looked at, because the silence expected
  // below concerns a start that finds a matching record.
  const std::string firstName = start().first;
  auto [name, said] = start();
  EXPECT_EQ(name, firstName);
  EXPECT_EQ(said, "") << "an unchanged config.xml says nothing";

  // Alters the text of config.xml but not its version. In release mode this is reported, and the
  // message names the unchanged version.
  writeMainConfig("1.0", "\t<description>edited</description>\n");
  std::tie(name, said) = start();
  EXPECT_NE(said.find("config.xml of the main widget changed but its version (1.0) did not"),
            std::string::npos)
      << said;

  // The count 10 is the length of "<name>Name", six characters for the tag and four for the word,
  // so the result reads "<name>Renamed 10001 1.0". The version again stays the same.
  writeFile(res() / "widget" / "config.xml",
            configXml(kMainAppId, "1.0")
                .replace(configXml(kMainAppId, "1.0").find("<name>Name"), 10, "<name>Renamed"));
  // In development mode the same situation refreshes the record, so the new name must appear
  // although the version did not change.
  BUtility::setQuorelDevMode("YES");
  std::tie(name, said) = start();
  EXPECT_TRUE(name.starts_with("Renamed")) << name;
  EXPECT_NE(said.find("made anew (development mode)"), std::string::npos) << said;
  // The refresh also has to store what the file is compared with; otherwise this start would
  // report the edit again.
  std::tie(name, said) = start();
  EXPECT_EQ(said, "") << "once refreshed, the record matches again";
}

}  // namespace
}  // namespace corvane
