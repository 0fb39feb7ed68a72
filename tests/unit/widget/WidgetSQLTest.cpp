/*
 * Tests WidgetSQL directly on a SQLite database file in a temporary Documents folder. Opening the
 * database creates no tables, so a test first calls createWgtTable() and then writes records with
 * relative paths. Reading them back puts a root folder in front that depends on the widget type.
 * The fixture keeps one open connection and collects the log lines, and tests that need another
 * URL form or a reopened file make further connections with makeSql(). Errors are expected as
 * false or empty results, not as exceptions.
 */
#include "widget/WidgetSQL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::TempDir;

// A record as the widget manager stores it: relative paths, every text set.
WWidget storedRecord(const std::string& appId, int type, const std::string& folder) {
  // wId, widgetId and md5Code keep their defaults: the row id is given by the database, and the
  // other two are set later through updateRegistration().
  WWidget w;
  w.corvaneId = "platform-1";
  w.appId = appId;
  w.ver = "1.0";
  w.channelCode = "ch";
  w.imei = "device-42";
  w.widgetName = "Name of " + appId;
  w.iconPath = folder + "/icon.png";
  w.widgetPath = folder;
  w.indexUrl = folder + "/index.html";
  // The numbers here and below are not zero, so a column that is lost on the way and read back as
  // 0 is noticed.
  w.obfuscation = 1;
  w.wgtType = type;
  w.logServerIp = "10.0.0.1";
  w.updateUrl = "http://u.example";
  w.showMySpace = 3;
  w.description = "About";
  w.author = "Jane";
  w.email = "jane@example.com";
  w.license = "http://l.example";
  w.orientation = 5;
  w.preload = 1;
  return w;
}

class WidgetSQLTest : public ::testing::Test {
 protected:
  WidgetSQLTest() {
    std::filesystem::create_directories(dir / "Documents");
    std::filesystem::create_directories(dir / "Corvane.app");
    // Replaces the placeholder made by the member initialiser. The real folders can be passed only
    // now that they have been created.
    sql = makeSql();
    EXPECT_TRUE(sql.Open_database(WidgetSQL::kDatabaseName));
  }

  // The log callbacks keep a pointer to the fixture, so a returned object must not outlive it. The
  // member sql meets this because it is declared after both log vectors and is destroyed before
  // them.
  WidgetSQL makeSql(LocalUrlForm form = LocalUrlForm::FileUrl) {
    return WidgetSQL(
        WidgetFolders{.resourceFolder = res(), .documentsFolder = docs(), .urlForm = form},
        WidgetSQL::Logs{.engineLog = [this](const std::string& line) { engineLog.push_back(line); },
                        .debugLog = [this](const std::string& line) { debugLog.push_back(line); }});
  }

  std::string docs() const { return (dir / "Documents").string(); }
  std::string res() const { return (dir / "Corvane.app").string(); }

  // The query is placed in parentheses as a subquery, so it has to be a single select of one value
  // without a closing semicolon.
  std::string scalar(const std::string& query) {
    // Column 1 of a two-column query, so the generic select can read it.
    return sql.select("select 0, (" + query + ")").value_or("<absent>");
  }

  TempDir dir;
  std::vector<std::string> engineLog;
  std::vector<std::string> debugLog;
  WidgetSQL sql{WidgetFolders{}};
};

TEST_F(WidgetSQLTest, CreatesTheWidgetTableWithTheRegistrySchema) {
  ASSERT_TRUE(sql.createWgtTable());
  EXPECT_TRUE(sql.createWgtTable()) << "creating again is harmless";
  // SQLite keeps the text of the column list as it was given, so this compares names, order, types
  // and even blanks. Creating the table again leaves an existing one as it is, so a changed list
  // would not reach registries that already exist.
  EXPECT_EQ(scalar("select sql from sqlite_master where name='wgtTab'"),
            "CREATE TABLE wgtTab(id integer primary key,corvaneId text,widgetId text, appId "
            "text,ver text,channelCode text,imei text,md5Code text,widgetName text,iconPath "
            "text,widgetPath text,indexUrl text,obfuscation integer,wgtType integer,logServerIp "
            "text,updateUrl text,showMySpace integer,description text,author text,email "
            "text,license text,orientation integer,preload integer)");
  EXPECT_TRUE(std::filesystem::exists(dir / "Documents" / "corvaneDB"));
}

TEST_F(WidgetSQLTest, StoredRecordsReadBackWithAbsolutePaths) {
  ASSERT_TRUE(sql.createWgtTable());
  const WWidget main = storedRecord("main", kWgtTypeMain, "widget");
  ASSERT_TRUE(sql.insertWgt(main));

  const auto rows = sql.selectWgtByType(kWgtTypeMain);
  ASSERT_EQ(rows.size(), 1u);
  // Starts from the record written and changes just the four fields that reading alters: the row
  // id, 1 in a fresh table, and the three paths. Comparing whole records then covers the remaining
  // columns too.
  WWidget expected = main;
  expected.wId = 1;
  expected.widgetPath = res() + "/widget";
  expected.indexUrl = "file://" + res() + "/widget/index.html";
  expected.iconPath = "file://" + res() + "/widget/icon.png";
  EXPECT_EQ(*rows[0], expected);
  EXPECT_TRUE(engineLog.empty()) << "the main widget is not logged";
  EXPECT_TRUE(sql.selectWgtByType(kWgtTypeSub).empty());
}

TEST_F(WidgetSQLTest, PathsAreAnchoredByType) {
  // The stored index is given separately because an app-center page holds a complete web address
  // there, which has to come back without a root folder in front.
  struct Case {
    int type;
    LocalUrlForm form;
    std::string storedIndex;
    std::string widgetPath, indexUrl, iconPath;
    bool logged;
  };
  const std::string d = docs();
  const std::string r = res();
  const Case cases[] = {
      {kWgtTypeSub, LocalUrlForm::FileUrl, "widgets/A/index.html", d + "/widgets/A",
       "file://" + d + "/widgets/A/index.html", "file://" + d + "/widgets/A/icon.png", true},
      {kWgtTypeWidgetApp, LocalUrlForm::PlainPath, "widgets/A/index.html", d + "/widgets/A",
       d + "/widgets/A/index.html", d + "/widgets/A/icon.png", true},
      {kWgtTypeAppCenter, LocalUrlForm::FileUrl, "http://h.example/p", d + "/widgets/A",
       "http://h.example/p", "file://" + d + "/widgets/A/icon.png", true},
      {kWgtTypeMain, LocalUrlForm::PlainPath, "widgets/A/index.html", r + "/widgets/A",
       r + "/widgets/A/index.html", r + "/widgets/A/icon.png", false},
      {kWgtTypePlugin, LocalUrlForm::FileUrl, "widgets/A/index.html", "widgets/A",
       "widgets/A/index.html", "widgets/A/icon.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    // The URL form is fixed when the object is made, so each case needs its own reader on the same
    // database file.
    WidgetSQL reader = makeSql(c.form);
    ASSERT_TRUE(reader.Open_database(WidgetSQL::kDatabaseName));
    reader.dropWgtTable();  // absent on the first case
    ASSERT_TRUE(reader.createWgtTable());
    WWidget w = storedRecord("A", c.type, "widgets/A");
    w.indexUrl = c.storedIndex;
    ASSERT_TRUE(reader.insertWgt(w));
    // Leaves just the lines written by the select that follows, which logs one line for the record
    // it reads.
    engineLog.clear();
    const auto rows = reader.selectWgtByAppId("A");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->widgetPath, c.widgetPath);
    EXPECT_EQ(rows[0]->indexUrl, c.indexUrl);
    EXPECT_EQ(rows[0]->iconPath, c.iconPath);
    EXPECT_EQ(engineLog, c.logged ? std::vector<std::string>{"widetSql---" + c.widgetPath}
                                  : std::vector<std::string>{});
  }
}

TEST_F(WidgetSQLTest, RegistrySurvivesReopen) {
  ASSERT_TRUE(sql.createWgtTable());
  ASSERT_TRUE(sql.insertWgt(storedRecord("A", kWgtTypeSub, "widgets/A")));
  // No test line has created corvaneTab, so storing the id has to create the table when it is
  // missing.
  ASSERT_TRUE(sql.storeCorvaneId("platform-7"));
  sql.close_database();
  EXPECT_FALSE(sql.isOpen());

  WidgetSQL again = makeSql();
  ASSERT_TRUE(again.Open_database(WidgetSQL::kDatabaseName));
  const auto rows = again.selectWgtByAppId("A");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->widgetName, "Name of A");
  EXPECT_EQ(rows[0]->preload, 1);
  EXPECT_EQ(rows[0]->orientation, 5);
  EXPECT_EQ(again.corvaneId(), "platform-7");
}

TEST_F(WidgetSQLTest, ValuesWithSqlMetacharactersAreStoredExactly) {
  ASSERT_TRUE(sql.createWgtTable());
  // Covers SQL quoting, format characters, control characters with UTF-8 text, and an embedded
  // zero byte. The last one needs its length, 3 + 1 + 4 = 8, because a plain C string would end
  // after "nul".
  const std::string hostile[] = {
      "x'); DROP TABLE wgtTab; --",
      "O'Brien \"quoted\" %@ %d %s \\ ;",
      "line\nbreak\ttab \xE4\xB8\xAD\xE6\x96\x87",
      std::string("nul\0byte", 8),
  };
  for (const auto& value : hostile) {
    WWidget w = storedRecord(value, kWgtTypeSub, "widgets/" + value);
    w.widgetName = value;
    w.description = value + value;
    // As a bound value this is ordinary text. Pasted into a condition it would match all rows,
    // which the select by the same text further down would reveal.
    w.channelCode = "' OR '1'='1";
    ASSERT_TRUE(sql.insertWgt(w)) << value;
  }
  ASSERT_TRUE(sql.insertWgt(storedRecord("bystander", kWgtTypeSub, "widgets/b")));

  for (const auto& value : hostile) {
    const auto rows = sql.selectWgtByAppId(value);
    ASSERT_EQ(rows.size(), 1u) << value;
    EXPECT_EQ(rows[0]->appId, value);
    EXPECT_EQ(rows[0]->widgetName, value);
    EXPECT_EQ(rows[0]->description, value + value);
    EXPECT_EQ(rows[0]->channelCode, "' OR '1'='1");
    EXPECT_EQ(rows[0]->widgetPath, docs() + "/widgets/" + value);
  }
  EXPECT_TRUE(sql.selectWgtByAppId("' OR '1'='1").empty());
  ASSERT_TRUE(sql.updateRegistration(hostile[0], "w'1", "c\"2", "m;3"));
  EXPECT_EQ(sql.selectWgtByAppId(hostile[0])[0]->widgetId, "w'1");
  // A delete that matches no row is still a successful statement, so the number of changed rows
  // has to be checked separately.
  ASSERT_TRUE(sql.deleteWgtByAppId("x' OR '1'='1"));
  EXPECT_EQ(sql.changes(), 0);
  // Four special records and the bystander are all still present.
  EXPECT_EQ(scalar("select count(*) from wgtTab"), "5");
  ASSERT_TRUE(sql.storeCorvaneId("p'); DROP TABLE corvaneTab; --"));
  EXPECT_EQ(sql.corvaneId(), "p'); DROP TABLE corvaneTab; --");
}

TEST_F(WidgetSQLTest, RefreshKeepsIdentityAndServerFields) {
  ASSERT_TRUE(sql.createWgtTable());
  ASSERT_TRUE(sql.insertWgt(storedRecord("A", kWgtTypeSub, "widgets/A")));
  // Fills the fields that come from the server. Of these, widgetId and md5Code have to survive the
  // refresh, while the platform id is replaced by the record's own.
  ASSERT_TRUE(sql.updateRegistration("A", "server-9", "platform-2", "md5-sig"));

  // Differs from the stored row in app id and type as well. The refresh finds its row by id and
  // must not write these two, or the select by "A" below would come back empty.
  WWidget newer = storedRecord("other-app", kWgtTypeWidgetApp, "widgets/A");
  newer.ver = "2.0";
  newer.widgetName = "Renamed";
  newer.widgetId = "not stored";
  newer.md5Code = "not stored";
  newer.preload = 0;
  // An absent text is written as well, so the refresh clears the stored description and does not
  // keep the old one.
  newer.description.reset();
  const auto before = sql.selectWgtByAppId("A");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(sql.refreshWgt(before[0]->wId, newer));
  EXPECT_EQ(sql.changes(), 1);

  const auto after = sql.selectWgtByAppId("A");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->wId, before[0]->wId);
  EXPECT_EQ(after[0]->wgtType, kWgtTypeSub);
  EXPECT_EQ(after[0]->widgetId, "server-9");
  EXPECT_EQ(after[0]->md5Code, "md5-sig");
  EXPECT_EQ(after[0]->corvaneId, "platform-1") << "the refresh writes the record's platform id";
  EXPECT_EQ(after[0]->ver, "2.0");
  EXPECT_EQ(after[0]->widgetName, "Renamed");
  EXPECT_EQ(after[0]->preload, 0);
  EXPECT_FALSE(after[0]->description.has_value());
}

TEST_F(WidgetSQLTest, SelectsAndDeletesByTypeAndAppId) {
  ASSERT_TRUE(sql.createWgtTable());
  ASSERT_TRUE(
      sql.insertWgts({std::make_shared<WWidget>(storedRecord("m", 1, "widget")),
                      std::make_shared<WWidget>(storedRecord("c", 3, "corvane/widgetapp/c")),
                      std::make_shared<WWidget>(storedRecord("s", 2, "widgets/s")),
                      std::make_shared<WWidget>(storedRecord("a", 3, "corvane/widgetapp/a"))}));
  const auto apps = sql.selectWgtByType(kWgtTypeWidgetApp);
  ASSERT_EQ(apps.size(), 2u);
  // The rows were inserted as "c" before "a", so sorting by app id would give the opposite order.
  EXPECT_EQ(apps[0]->appId, "c") << "rows come in row order";
  EXPECT_EQ(apps[1]->appId, "a");

  ASSERT_TRUE(sql.updateShowMySpace("m", 0));
  EXPECT_EQ(sql.selectWgtByType(kWgtTypeMain)[0]->showMySpace, 0);
  EXPECT_EQ(sql.selectWgtByAppId("s")[0]->showMySpace, 3);

  ASSERT_TRUE(sql.deleteWgtByType(kWgtTypeWidgetApp));
  EXPECT_EQ(sql.changes(), 2);
  EXPECT_TRUE(sql.selectWgtByType(kWgtTypeWidgetApp).empty());
  ASSERT_TRUE(sql.deleteWgtByAppId("s"));
  EXPECT_EQ(sql.changes(), 1);
  EXPECT_TRUE(sql.selectWgtByAppId("s").empty());
  EXPECT_EQ(sql.selectWgtByType(kWgtTypeMain).size(), 1u);
}

TEST_F(WidgetSQLTest, BatchInsertIsAllOrNothing) {
  ASSERT_TRUE(sql.createWgtTable());
  // The null pointer makes the batch fail after a valid first record, whose insert has to be
  // undone. The next insert would be affected if the failed batch left its transaction open.
  EXPECT_FALSE(sql.insertWgts({std::make_shared<WWidget>(storedRecord("a", 3, "x/a")), nullptr}));
  EXPECT_EQ(scalar("select count(*) from wgtTab"), "0");
  EXPECT_TRUE(sql.insertWgt(storedRecord("b", 3, "x/b"))) << "the connection is usable after";
}

TEST_F(WidgetSQLTest, AbsentTextIsNullAndTheWordNullReadsAsAbsent) {
  ASSERT_TRUE(sql.createWgtTable());
  WWidget bare = storedRecord("bare", kWgtTypeSub, "widgets/bare");
  bare.widgetName.reset();
  bare.md5Code.reset();
  ASSERT_TRUE(sql.insertWgt(bare));
  // typeof tells a real SQL NULL from an empty text and from the text "(null)", which all look
  // alike in a plain query result.
  EXPECT_EQ(scalar("select typeof(widgetName) from wgtTab where appId='bare'"), "null");
  // Rows written by older engines spell absent text as "(null)".
  ASSERT_TRUE(sql.insertSql("insert into wgtTab(appId,widgetName,wgtType) values(?,?,?)",
                            {std::string("old"), std::string("(null)"), std::int64_t{2}}));
  for (const char* appId : {"bare", "old"}) {
    const auto rows = sql.selectWgtByAppId(appId);
    ASSERT_EQ(rows.size(), 1u) << appId;
    EXPECT_FALSE(rows[0]->widgetName.has_value()) << appId;
    EXPECT_FALSE(rows[0]->md5Code.has_value()) << appId;
  }
}

TEST_F(WidgetSQLTest, StartingAfreshDropsEveryRowAndKeptStatementsStillWork) {
  ASSERT_TRUE(sql.createWgtTable());
  ASSERT_TRUE(sql.insertWgt(storedRecord("m", 1, "widget")));
  ASSERT_TRUE(sql.insertWgt(storedRecord("s", 2, "widgets/s")));
  ASSERT_EQ(sql.selectWgtByType(kWgtTypeMain).size(), 1u);  // keeps the statement prepared

  ASSERT_TRUE(sql.dropWgtTable());
  // A missing table gives an empty result. The prepared select is used again after the table is
  // recreated, which works because SQLite prepares a statement anew when the schema has changed.
  EXPECT_TRUE(sql.selectWgtByType(kWgtTypeMain).empty());
  EXPECT_FALSE(sql.insertWgt(storedRecord("m", 1, "widget"))) << "no table to insert into";
  EXPECT_FALSE(sql.dropWgtTable());

  ASSERT_TRUE(sql.createWgtTable());
  WWidget newer = storedRecord("m", 1, "widget");
  newer.ver = "2.0";
  ASSERT_TRUE(sql.insertWgt(newer));
  const auto rows = sql.selectWgtByType(kWgtTypeMain);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->ver, "2.0");
  EXPECT_TRUE(sql.selectWgtByAppId("s").empty());
}

TEST_F(WidgetSQLTest, PlatformIdTable) {
  EXPECT_FALSE(sql.corvaneId().has_value()) << "no table yet";
  ASSERT_TRUE(sql.createCorvaneTable());
  EXPECT_FALSE(sql.corvaneId().has_value()) << "empty table";
  // Unlike createWgtTable(), a second call fails here.
  EXPECT_FALSE(sql.createCorvaneTable()) << "the table is created only once";

  // Leaves three rows: "first", NULL and the text "(null)". Reading has to pass over the last two,
  // since both stand for an absent value.
  ASSERT_TRUE(sql.insertCorvaneId("first"));
  ASSERT_TRUE(sql.insertSql("insert into corvaneTab(corvaneId) values(?)", {nullptr}));
  ASSERT_TRUE(sql.insertCorvaneId("(null)"));
  EXPECT_EQ(sql.corvaneId(), "first") << "the last row holding a value counts";

  ASSERT_TRUE(sql.storeCorvaneId("second"));
  EXPECT_EQ(sql.corvaneId(), "second");
  // storeCorvaneId() replaces what is there, so the three rows from above become one, whereas
  // insertCorvaneId() adds a row.
  EXPECT_EQ(scalar("select count(*) from corvaneTab"), "1");
}

TEST_F(WidgetSQLTest, FailuresAreReportedNotThrown) {
  // Removes lines logged while the fixture opened the database, so the check below sees the
  // failing statement's own line.
  debugLog.clear();
  EXPECT_FALSE(sql.operateSQL("create tabel nonsense"));
  ASSERT_FALSE(debugLog.empty());
  EXPECT_TRUE(debugLog.back().starts_with("[WidgetSQL do sql failed, error=")) << debugLog.back();

  // Without values the text may hold several statements, and both inserts take effect. With bound
  // values, as in the next call, a second statement makes the call fail.
  EXPECT_TRUE(
      sql.operateSQL("create table t(a); insert into t values(1); insert into t values(2)"));
  EXPECT_EQ(debugLog.back(), "[WidgetSQL do sql success]");
  EXPECT_EQ(scalar("select count(*) from t"), "2");
  EXPECT_FALSE(sql.operateSQL("insert into t values(?); drop table t", {std::int64_t{3}}))
      << "a bound statement is one statement";
  EXPECT_FALSE(sql.operateSQL("insert into t values(?)", {})) << "missing value";
  // A table name cannot be bound as a value and becomes part of the statement, so a name that is
  // not a plain identifier is refused.
  EXPECT_FALSE(sql.dropTable("t; drop table corvaneTab"));
  EXPECT_TRUE(sql.dropTable("t"));
  EXPECT_TRUE(sql.selectWgt("select * from missingTable").empty());
  EXPECT_FALSE(sql.select("select * from missingTable").has_value());

  // A registry that cannot be opened fails every statement.
  WidgetSQL closed = makeSql();
  // SQLite cannot open a folder as a database. The next attempt fails differently: missing parent
  // folders are not created for it.
  std::filesystem::create_directories(dir / "Documents" / "aFolder");
  EXPECT_FALSE(closed.Open_database("aFolder"));
  EXPECT_EQ(debugLog.back(), "[fail to open DBName=aFolder]");
  EXPECT_FALSE(closed.Open_database("no/such/folder/corvaneDB"));
  EXPECT_FALSE(closed.isOpen());
  // From here on the object has no open database, and each method answers with its own form of
  // failure: false, an empty list or an absent value.
  EXPECT_FALSE(closed.createWgtTable());
  EXPECT_FALSE(closed.insertWgt(storedRecord("a", 2, "widgets/a")));
  EXPECT_TRUE(closed.selectWgtByType(2).empty());
  EXPECT_FALSE(closed.corvaneId().has_value());
  EXPECT_FALSE(closed.storeCorvaneId("x"));
}

}  // namespace
}  // namespace corvane
