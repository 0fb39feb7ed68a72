/*
 * Checks a SQLite-backed store of JSON reports through its round trip: keep reports, read them as
 * a batch, send, then forget that batch. Each test gets its own in-memory database and lends the
 * raw handle to the stores it builds, so stores share state only through that database. The batch
 * that read returns is also what forgetSent needs, so a sender has to hold on to it until the send
 * is over.
 */
#include "appcenter/KeptStartReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/SqliteHandles.h"

namespace corvane {
namespace {

class KeptStartReportsTest : public ::testing::Test {
 protected:
  KeptStartReportsTest() {
    sqlite3* raw = nullptr;
    // An ASSERT macro returns from its function, which a constructor does not allow, so a failed
    // open is only recorded here.
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    database.reset(raw);
  }
  SqliteDatabasePtr database;
};

TEST_F(KeptStartReportsTest, ASentBatchRemovesExactlyTheReportsItHeld) {
  KeptStartReports kept(database.get(), "u1");
  EXPECT_TRUE(kept.read().reports.empty()) << "no table yet";
  ASSERT_TRUE(kept.keep("1001", R"({"startId":"a&b","reportTime":"1"})"));
  ASSERT_TRUE(kept.keep("1001", R"({"startId":"a","reportTime":"2"})"));
  ASSERT_TRUE(kept.keep("1002", R"({"startId":"c","reportTime":"3"})"));

  const auto batch = kept.read();
  EXPECT_EQ(batch.reports, (std::vector<std::string>{R"({"startId":"a&b","reportTime":"1"})",
                                                     R"({"startId":"a","reportTime":"2"})",
                                                     R"({"startId":"c","reportTime":"3"})"}));
  // Reports kept while the batch was on its way.
  ASSERT_TRUE(kept.keep("1001", R"({"startId":"a","reportTime":"4"})"));
  // App 1001 now has both sent and unsent reports and 1003 has only an unsent one. Forgetting by
  // app id alone would lose the report with time 4.
  ASSERT_TRUE(kept.keep("1003", R"({"startId":"d","reportTime":"5"})"));

  EXPECT_TRUE(kept.forgetSent(batch));
  EXPECT_EQ(kept.read().reports, (std::vector<std::string>{R"({"startId":"a","reportTime":"4"})",
                                                           R"({"startId":"d","reportTime":"5"})"}));
  EXPECT_TRUE(kept.forgetSent(kept.read()));
  EXPECT_TRUE(kept.read().reports.empty());
}

TEST_F(KeptStartReportsTest, AppIdsAndUserIdsCannotReachTheStatement) {
  KeptStartReports kept(database.get(), R"(x" (a); DROP TABLE t; --)");
  for (const char* appId : {"1 OR 1=1", "", "-5", "12a"}) {
    EXPECT_FALSE(kept.keep(appId, "{}")) << appId;
  }
  // The odd user id still gets a working table after the refused app ids.
  ASSERT_TRUE(kept.keep("7", "{}"));
  EXPECT_EQ(kept.read().reports, std::vector<std::string>{"{}"});
  KeptStartReports other(database.get(), "x");
  EXPECT_TRUE(other.read().reports.empty()) << "each user has a table of their own";
}

}  // namespace
}  // namespace corvane
