/*
 * Tests the database plugin from the page's side: calls go in as a method name with string
 * arguments, and script lines come out. Most answers are integers, 0 for success and 1 for
 * failure, while a successful selectSql hands over a JSON text inside a script string. The fixture
 * separates these answers from console warnings and decodes the JSON, so the tests can compare
 * rows. Databases must be opened by name before use, and they stay open until closed or until a
 * new page loads. Files on disk are checked wherever a call must or must not create one.
 */
#include "plugins/database/EUExDataBaseMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using nlohmann::json;
using testing::PluginHarness;
using namespace std::string_literals;

// The integer answer line of a zodDataBaseMgr callback.
std::string intAnswer(const std::string& callback, int opId, int value) {
  // For example, ("cbOpenDataBase", 3, 0) gives
  // if(zodDataBaseMgr.cbOpenDataBase!=null){zodDataBaseMgr.cbOpenDataBase(3,2,0);}. The middle
  // argument is 2 for integer answers, where the JSON answers of selectSql carry 1.
  const std::string name = "zodDataBaseMgr." + callback;
  return "if(" + name + "!=null){" + name + "(" + std::to_string(opId) + ",2," +
         std::to_string(value) + ");}";
}

class DataBaseMgrTest : public ::testing::Test {
 protected:
  DataBaseMgrTest() { harness.registerPlugin<EUExDataBaseMgr>("EUExDataBaseMgr"); }

  // The lines a call evaluated.
  std::vector<std::string> answers(const std::string& method,
                                   const std::vector<std::string>& args) {
    auto lines = harness.call("zodDataBaseMgr", method, args);
    // What the page's author is told in the console is kept apart.
    warnings.clear();
    // The predicate has a side effect: it saves each warning before the line is erased, so both
    // lists keep their order. Without this split, a failing call would show two lines and break
    // answer().
    std::erase_if(lines, [this](const std::string& line) {
      if (!line.starts_with("console.warn(")) {
        return false;
      }
      warnings.push_back(line);
      return true;
    });
    return lines;
  }

  // The single answer line of a call.
  std::string answer(const std::string& method, const std::vector<std::string>& args) {
    auto lines = answers(method, args);
    // A wrong count is recorded but does not end the test; the caller gets an empty string or the
    // first line and fails its own comparison too.
    EXPECT_EQ(lines.size(), 1u) << method;
    return lines.empty() ? std::string() : lines.front();
  }

  void exec(const std::string& db, const std::string& sql) {
    // A failed ASSERT leaves only this helper, not the test that called it, so later steps still
    // run. The op id is always 1 here.
    ASSERT_EQ(answer("executeSql", {db, "1", sql}), intAnswer("cbExecuteSql", 1, 0)) << sql;
  }

  void open(const std::string& db) {
    ASSERT_EQ(answer("openDataBase", {db, "1"}), intAnswer("cbOpenDataBase", 1, 0)) << db;
  }

  // The JSON text selectSql hands to the page; absent when the answer is not
  // a JSON result.
  std::optional<std::string> selectText(const std::string& db, const std::string& sql) {
    const std::string line = answer("selectSql", {db, "9", sql});
    // The 9 is the op id passed in the call above; the two must change together.
    const std::string head =
        "if(zodDataBaseMgr.cbSelectSql!=null){zodDataBaseMgr.cbSelectSql(9,1,'";
    const std::string tail = "');}";
    if (!line.starts_with(head) || !line.ends_with(tail)) {
      return std::nullopt;
    }
    auto text = testing::decodeScriptString(
        std::string_view(line).substr(head.size(), line.size() - head.size() - tail.size()));
    // An answer of the right shape that cannot be decoded is a failure in itself, unlike an
    // integer answer, which just gives no text.
    if (!text) {
      ADD_FAILURE() << "the page could not read " << line;
    }
    return text;
  }

  // The rows as the page's JSON.parse reads them.
  std::optional<json> select(const std::string& db, const std::string& sql) {
    auto text = selectText(db, sql);
    if (!text) {
      return std::nullopt;
    }
    // This parser throws on numbers beyond the range of a double, so infinite values have to be
    // compared through selectText instead.
    return json::parse(*text);
  }

  std::filesystem::path databaseFolder() const { return harness.documents() / "database"; }

  PluginHarness harness;
  // The console warnings of the last call.
  std::vector<std::string> warnings;
};

TEST_F(DataBaseMgrTest, EveryFailedStatementIsExplainedInTheConsole) {
  open("db");
  exec("db", "CREATE TABLE t(a)");
  // Successful statements leave the console quiet.
  EXPECT_TRUE(warnings.empty());
  struct Case {
    std::string method;
    std::vector<std::string> args;
    std::string warning;
  };
  // The warning is itself a script string, so a double quote in the message arrives with a
  // backslash before it; the raw literals spell that out. The cases cover errors while preparing,
  // an error while stepping, and refusals made before SQLite has anything to run.
  const Case cases[] = {
      {"executeSql",
       {"db", "13", "CREATE TABLEE x(a)"},
       R"(corvane: zodDataBaseMgr.executeSql 13 failed: near \"TABLEE\": syntax error)"},
      {"executeSql",
       {"db", "14", "INSERT INTO missing VALUES (1)"},
       "corvane: zodDataBaseMgr.executeSql 14 failed: no such table: missing"},
      {"executeSql",
       {"nope", "15", "SELECT 1"},
       R"(corvane: zodDataBaseMgr.executeSql 15 failed: no database named \"nope\" is open)"},
      {"executeSql",
       {"db", "16", ""},
       "corvane: zodDataBaseMgr.executeSql 16 failed: the statement is empty"},
      {"selectSql",
       {"db", "17", "SELECT * FROM missing"},
       "corvane: zodDataBaseMgr.selectSql 17 failed: no such table: missing"},
      {"selectSql",
       {"db", "18", "SELECT abs(-9223372036854775807 - 1)"},
       "corvane: zodDataBaseMgr.selectSql 18 failed: integer overflow"},
      {"selectSql",
       {"db", "19", "  -- a comment"},
       "corvane: zodDataBaseMgr.selectSql 19 failed: no statement to run"},
  };
  for (const Case& c : cases) {
    answer(c.method, c.args);
    // Comparing the whole list also proves that each failure warns exactly once and that the
    // previous call's warning is gone.
    EXPECT_EQ(warnings, std::vector<std::string>{"console.warn('" + c.warning + "');"})
        << c.args[2];
  }
}

TEST_F(DataBaseMgrTest, OpenCreatesTheFileAndOpeningAgainKeepsTheConnection) {
  EXPECT_EQ(answer("openDataBase", {"test.db", "3"}), intAnswer("cbOpenDataBase", 3, 0));
  EXPECT_TRUE(std::filesystem::is_regular_file(databaseFolder() / "test.db"));

  // A temporary table lives only as long as its connection.
  exec("test.db", "CREATE TEMP TABLE mark(x); INSERT INTO mark VALUES (1)");
  EXPECT_EQ(answer("openDataBase", {"test.db", "4"}), intAnswer("cbOpenDataBase", 4, 0));
  EXPECT_EQ(select("test.db", "SELECT x FROM mark"), json::parse(R"([{"x":1}])"));
}

TEST_F(DataBaseMgrTest, OpenAndCloseEchoTheOpIdOnlyWithExactlyTwoArguments) {
  struct Case {
    std::vector<std::string> args;
    int opId;
  };
  // One or three arguments give op id 0 even when the second is a number, and "12abc" counts as
  // its leading digits, 12.
  const std::vector<Case> cases = {
      {{"db"}, 0}, {{"db", "7"}, 7}, {{"db", "7", "x"}, 0}, {{"db", "12abc"}, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(answer("openDataBase", c.args), intAnswer("cbOpenDataBase", c.opId, 0));
    // The close answers success in each case, so the open before it took effect whatever the
    // number of arguments.
    EXPECT_EQ(answer("closeDataBase", c.args), intAnswer("cbCloseDataBase", c.opId, 0));
  }
}

TEST_F(DataBaseMgrTest, NamesThatLeaveTheDatabaseFolderAreRefused) {
  const std::string outside = (harness.home() / "outside.db").string();
  // The s suffix keeps the whole of "nul\0cut"; as a plain literal it would end at the zero byte
  // and be the acceptable name "nul". The list also has the empty name, relative climbs, an
  // absolute path and a subfolder.
  const std::vector<std::string> names = {
      "", ".", "..", "../escape.db", "../../escape.db", outside, "sub/inner.db", "nul\0cut"s};
  for (const std::string& name : names) {
    EXPECT_EQ(answer("openDataBase", {name, "5"}), intAnswer("cbOpenDataBase", 5, 1)) << name;
    // A refused name must not become known to the plugin either, so running SQL on it fails as for
    // a database never opened.
    EXPECT_EQ(answer("executeSql", {name, "5", "CREATE TABLE t(a)"}),
              intAnswer("cbExecuteSql", 5, 1))
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(harness.documents() / "escape.db"));
  EXPECT_FALSE(std::filesystem::exists(harness.home() / "escape.db"));
  EXPECT_FALSE(std::filesystem::exists(outside));
  // This file would appear if the name were cut at its zero byte on the way to SQLite.
  EXPECT_FALSE(std::filesystem::exists(databaseFolder() / "nul"));
  EXPECT_FALSE(std::filesystem::exists(databaseFolder() / "sub"));
}

TEST_F(DataBaseMgrTest, PageSqlCannotAttachOrCopyToOtherFiles) {
  open("db");
  exec("db", "CREATE TABLE t(a); INSERT INTO t VALUES (1)");
  const std::string target = (harness.home() / "stolen.db").string();
  // The second statement builds its file name with || while it runs, so a check that merely
  // searched the SQL text for the path would miss it. VACUUM INTO writes a copy without any ATTACH
  // in the statement.
  for (const std::string& sql : {"ATTACH '" + target + "' AS x",
                                 "ATTACH '" + harness.home().string() + "/' || 'stolen.db' AS x",
                                 "VACUUM INTO '" + target + "'"}) {
    EXPECT_EQ(answer("executeSql", {"db", "2", sql}), intAnswer("cbExecuteSql", 2, 1)) << sql;
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  // What stays inside the connection still works.
  exec("db", "VACUUM");
  // A memory database touches no file, so refusing every ATTACH would be too strict.
  exec("db", "ATTACH ':memory:' AS scratch; CREATE TABLE scratch.s(a)");
}

TEST_F(DataBaseMgrTest, UnknownDatabaseAnswersFailureEverywhere) {
  EXPECT_EQ(answer("executeSql", {"nope", "3", "SELECT 1"}), intAnswer("cbExecuteSql", 3, 1));
  EXPECT_EQ(answer("selectSql", {"nope", "3", "SELECT 1"}), intAnswer("cbSelectSql", 3, 1));
  EXPECT_EQ(answer("beginTransaction", {"nope", "3"}), intAnswer("cbTransaction", 3, 1));
  EXPECT_EQ(answer("endTransaction", {"nope", "3"}), intAnswer("cbTransaction", 3, 1));
  EXPECT_EQ(answer("closeDataBase", {"nope", "3"}), intAnswer("cbCloseDataBase", 3, 1));
  // None of the failed calls may create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(databaseFolder() / "nope"));
}

TEST_F(DataBaseMgrTest, ExecuteSqlRunsEveryStatementAndReportsFailures) {
  open("db");
  exec("db", "CREATE TABLE t(a); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
  EXPECT_EQ(select("db", "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":2}])"));

  // In the last entry the first statement is valid, so its row stays although the call as a whole
  // answers failure. That brings the count from 2 to 3 below.
  const std::vector<std::string> failing = {"", "NOT SQL", "INSERT INTO missing VALUES (1)",
                                            "INSERT INTO t VALUES (3); BROKEN"};
  for (const std::string& sql : failing) {
    EXPECT_EQ(answer("executeSql", {"db", "4", sql}), intAnswer("cbExecuteSql", 4, 1)) << sql;
  }
  // Statements before the failing one have run.
  EXPECT_EQ(select("db", "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":3}])"));
}

TEST_F(DataBaseMgrTest, SelectGivesEveryValueAsStored) {
  open("db");
  exec("db", "CREATE TABLE t(id INTEGER, name TEXT, note, price REAL, data BLOB)");
  exec("db",
       "INSERT INTO t VALUES (7, 'a', NULL, 0.1, x'00ff');"
       "INSERT INTO t VALUES (1700000000000, 'it''s \"quoted\" \\ & done', 'x', 1234567.89, NULL);"
       "INSERT INTO t VALUES (-2147483649, 'two' || char(10) || 'lines' || char(13) || char(9), "
       "  NULL, -1e300, NULL);"
       "INSERT INTO t VALUES (0, '中文 😀 ' || char(8232) || char(0) || char(127), NULL, NULL, "
       "  NULL);"
       "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL)");

  // Columns that are NULL do not appear in their row at all, and neither does the blob x'00ff' of
  // the first row; a row of NULLs becomes an empty object. The ids lie outside 32 bits on both
  // sides, since -2147483649 is one below the smallest 32-bit value. The s suffix keeps the zero
  // byte inside the last name.
  const json expected = {
      {{"id", 7}, {"name", "a"}, {"price", 0.1}},
      {{"id", 1700000000000},
       {"name", "it's \"quoted\" \\ & done"},
       {"note", "x"},
       {"price", 1234567.89}},
      {{"id", -2147483649LL}, {"name", "two\nlines\r\t"}, {"price", -1e300}},
      {{"id", 0}, {"name", "中文 😀 \u2028\0\x7F"s}},
      json::object(),
  };
  // The rows are compared by position, so the order of insertion is fixed through rowid.
  const auto rows = select("db", "SELECT * FROM t ORDER BY rowid");
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, expected);
  // The JSON library treats 1 and 1.0 as equal, so the comparison above would not notice an
  // integer sent as a real.
  EXPECT_TRUE((*rows)[1]["id"].is_number_integer());
  EXPECT_TRUE((*rows)[1]["name"].is_string());
}

TEST_F(DataBaseMgrTest, InfiniteRealsArriveAsNumbersThatParseToInfinity) {
  open("db");
  exec("db", "CREATE TABLE r(v REAL); INSERT INTO r VALUES (9e999), (-9e999)");
  // SQLite reads 9e999 as infinity. JSON has no word for it, but a JavaScript parser turns 1e999
  // into Infinity, so the plugin writes that. The text is compared directly because the parser
  // used in select() would refuse it.
  EXPECT_EQ(selectText("db", "SELECT v FROM r ORDER BY v DESC"), R"([{"v":1e999},{"v":-1e999}])");
}

TEST_F(DataBaseMgrTest, SelectOnAnEmptyTableAnswersAnEmptyArray) {
  open("db");
  exec("db", "CREATE TABLE t(a)");
  // No rows is a success: the page gets '[]' in the JSON form, not an integer answer.
  EXPECT_EQ(answer("selectSql", {"db", "6", "SELECT * FROM t"}),
            "if(zodDataBaseMgr.cbSelectSql!=null){zodDataBaseMgr.cbSelectSql(6,1,'[]');}");
}

TEST_F(DataBaseMgrTest, SelectRunsOnlyTheFirstStatement) {
  open("db");
  exec("db", "CREATE TABLE t(a); INSERT INTO t VALUES ('kept')");
  // If the DROP had run, the next select on the same table would fail.
  EXPECT_EQ(select("db", "SELECT a FROM t; DROP TABLE t"), json::parse(R"([{"a":"kept"}])"));
  // The alias is we"ird once SQL has halved the doubled quote, and it must be escaped again as a
  // JSON key.
  EXPECT_EQ(select("db", "SELECT a AS \"we\"\"ird\" FROM t"),
            json::parse(R"([{"we\"ird":"kept"}])"));
}

TEST_F(DataBaseMgrTest, SelectFailuresAnswerTheIntegerForm) {
  open("db");
  const std::vector<std::string> failing = {
      "", "SELECT * FROM missing", "   -- only a comment",
      "SELECT abs(-9223372036854775807 - 1)",  // fails while stepping, not preparing
  };
  // The first and third entries contain nothing to run, which counts as a failure here and not as
  // an empty result.
  for (const std::string& sql : failing) {
    EXPECT_EQ(answer("selectSql", {"db", "8", sql}), intAnswer("cbSelectSql", 8, 1)) << sql;
  }
}

TEST_F(DataBaseMgrTest, TransactionCommitsGoodWork) {
  open("db");
  exec("db", "CREATE TABLE t(a)");
  // A successful begin is silent; the page hears about the transaction only when it ends.
  EXPECT_TRUE(answers("beginTransaction", {"db", "2"}).empty());
  exec("db", "INSERT INTO t VALUES (1)");
  exec("db", "INSERT INTO t VALUES (2)");
  EXPECT_EQ(answer("endTransaction", {"db", "2"}), intAnswer("cbTransaction", 2, 0));

  // Committed work is in the file, seen by a fresh connection.
  EXPECT_EQ(answer("closeDataBase", {"db", "2"}), intAnswer("cbCloseDataBase", 2, 0));
  // Closing first matters: the old connection would see its own rows even if they had never been
  // committed.
  open("db");
  EXPECT_EQ(select("db", "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":2}])"));
}

TEST_F(DataBaseMgrTest, AFailedStatementRollsTheTransactionBack) {
  open("db");
  // The UNIQUE column makes the second insert of 1 fail while the transaction is open.
  exec("db", "CREATE TABLE t(a UNIQUE)");
  answers("beginTransaction", {"db", "2"});
  exec("db", "INSERT INTO t VALUES (1)");
  EXPECT_EQ(answer("executeSql", {"db", "2", "INSERT INTO t VALUES (1)"}),
            intAnswer("cbExecuteSql", 2, 1));
  // Statements after the failure still run and answer success one by one, yet the end rolls them
  // back as well, so 1 and 2 are both gone and the count is 0.
  exec("db", "INSERT INTO t VALUES (2)");
  EXPECT_EQ(answer("endTransaction", {"db", "2"}), intAnswer("cbTransaction", 2, 1));
  EXPECT_EQ(select("db", "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":0}])"));

  // A new transaction starts with a clean slate.
  answers("beginTransaction", {"db", "3"});
  exec("db", "INSERT INTO t VALUES (3)");
  // The failure remembered from the earlier transaction must be cleared by the new begin, or this
  // end would roll back too.
  EXPECT_EQ(answer("endTransaction", {"db", "3"}), intAnswer("cbTransaction", 3, 0));
}

TEST_F(DataBaseMgrTest, AFailureInAnyDatabaseSpoilsTheOpenTransaction) {
  open("one");
  open("two");
  exec("one", "CREATE TABLE t(a)");
  answers("beginTransaction", {"one", "1"});
  exec("one", "INSERT INTO t VALUES (1)");
  // The broken statement goes to "two" while the transaction is open on "one". The failure mark is
  // shared by all databases, so the end rolls "one" back although its own insert succeeded.
  EXPECT_EQ(answer("executeSql", {"two", "1", "BROKEN"}), intAnswer("cbExecuteSql", 1, 1));
  EXPECT_EQ(answer("endTransaction", {"one", "1"}), intAnswer("cbTransaction", 1, 1));
  EXPECT_EQ(select("one", "SELECT count(*) AS n FROM t"), json::parse(R"([{"n":0}])"));
}

TEST_F(DataBaseMgrTest, EndWithoutBeginAnswersFailure) {
  open("db");
  // Leaves a failure behind with no transaction open; the begin further down has to clear it for
  // its end to succeed.
  EXPECT_EQ(answer("executeSql", {"db", "1", "BROKEN"}), intAnswer("cbExecuteSql", 1, 1));
  EXPECT_EQ(answer("endTransaction", {"db", "4"}), intAnswer("cbTransaction", 4, 1));
  // With the flag cleared, a commit still fails when no transaction is open.
  answers("beginTransaction", {"db", "4"});
  EXPECT_EQ(answer("endTransaction", {"db", "4"}), intAnswer("cbTransaction", 4, 0));
  EXPECT_EQ(answer("endTransaction", {"db", "4"}), intAnswer("cbTransaction", 4, 1));
}

TEST_F(DataBaseMgrTest, CloseForgetsTheDatabaseAndDataSurvivesReopen) {
  open("keep.db");
  exec("keep.db", "CREATE TABLE t(a); INSERT INTO t VALUES ('still here')");
  // With one argument the op id in the answer is 0.
  EXPECT_EQ(answer("closeDataBase", {"keep.db"}), intAnswer("cbCloseDataBase", 0, 0));
  // The name is forgotten by the first close, so a second one fails like the close of an unknown
  // database.
  EXPECT_EQ(answer("closeDataBase", {"keep.db"}), intAnswer("cbCloseDataBase", 0, 1));
  EXPECT_EQ(answer("selectSql", {"keep.db", "1", "SELECT a FROM t"}),
            intAnswer("cbSelectSql", 1, 1));
  open("keep.db");
  EXPECT_EQ(select("keep.db", "SELECT a FROM t"), json::parse(R"([{"a":"still here"}])"));
}

TEST_F(DataBaseMgrTest, NewPageClosesAndForgetsEveryDatabase) {
  open("db");
  exec("db", "CREATE TABLE t(a); INSERT INTO t VALUES (1); CREATE TEMP TABLE mark(x)");
  harness.loadPage("file://" + (harness.bundle() / "widget" / "other.html").string());
  // The new page has to open the database again, even though the page before it had it open.
  EXPECT_EQ(answer("executeSql", {"db", "1", "SELECT 1"}), intAnswer("cbExecuteSql", 1, 1));

  open("db");
  // The temporary table is gone, which shows that the old connection was really closed and not
  // kept for reuse, while the ordinary table below is still in the file.
  EXPECT_EQ(answer("selectSql", {"db", "1", "SELECT * FROM mark"}), intAnswer("cbSelectSql", 1, 1));
  EXPECT_EQ(select("db", "SELECT a FROM t"), json::parse(R"([{"a":1}])"));
}

}  // namespace
}  // namespace corvane
