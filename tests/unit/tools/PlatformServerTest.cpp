/*
 * Checks the platform server's answers and its request log by plain calls, without a network.
 * PlatformReplies answers registrations and startup reports, answerReport takes the reports on
 * widgets, and recordLine and RequestLog turn requests into lines of JSON. The first two treat
 * foreign paths differently: PlatformReplies replies with 404, while answerReport returns nothing.
 * The log test writes below GoogleTest's temporary folder and removes its own folder before and
 * after.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlatformReplies.h"
#include "ReportReplies.h"
#include "RequestRecord.h"

namespace corvane::platformserver {
namespace {

// The id comes from a function passed in, so the tests know which id a registration must return.
// The one switch set to 0 is the middle one, so a mix-up with a neighbour would show.
PlatformReplies replies() {
  return PlatformReplies([] { return std::string("c0ffee01"); }, StartupSwitches{1, 0, 1});
}

// A complete software registration; the test of incomplete requests removes one value at a time
// from copies of it.
const Query kSoftware = {{"corvaneId", "c0ffee01"}, {"appId", "12345"},
                         {"channelCode", "ch"},     {"ver", "1.0"},
                         {"imei", "dev-1"},         {"md5Code", "0123"}};

TEST(PlatformRepliesTest, RegistrationsAndReportsAnswerWhatTheEngineLooksFor) {
  const auto server = replies();
  const Reply platform = server.answer("/mobile/wg-reg.wg",
                                       {{"ver", "1.0"}, {"screenSize", "400*700"}, {"imei", "d"}});
  EXPECT_EQ(platform.status, 200u);
  EXPECT_NE(platform.body.find("<corvaneId>c0ffee01</corvaneId>"), std::string::npos)
      << platform.body;

  const Reply software = server.answer("/mobile/soft-reg.wg", kSoftware);
  EXPECT_EQ(software.status, 200u);
  // The expected id is computed from the query's corvaneId and appId, so the test holds whatever
  // form the ids take.
  EXPECT_NE(software.body.find("<widgetId>" + PlatformReplies::widgetIdFor("c0ffee01", "12345") +
                               "</widgetId>"),
            std::string::npos)
      << software.body;

  const Reply report = server.answer("/mobile/soft-startup-report.wg", {{"widgetId", "w1"}});
  EXPECT_EQ(report.status, 200u);
  for (const char* element :
       {"<mySpaceStatus>1</mySpaceStatus>", "<mySpaceMoreApp>0</mySpaceMoreApp>",
        "<widgetAdStatus>1</widgetAdStatus>"}) {
    EXPECT_NE(report.body.find(element), std::string::npos) << element << " in " << report.body;
  }
}

TEST(PlatformRepliesTest, IncompleteRequestsGet400AndUnknownPaths404) {
  const auto server = replies();
  struct Case {
    std::string path;
    Query query;
    unsigned status;
  };
  std::vector<Case> cases = {
      {"/mobile/wg-reg.wg", {{"ver", "1.0"}, {"screenSize", "400*700"}}, 400},
      {"/mobile/wg-reg.wg", {{"ver", ""}, {"screenSize", "400*700"}, {"imei", "d"}}, 400},
      {"/mobile/soft-startup-report.wg", {}, 400},
      {"/mobile/other.wg", {{"widgetId", "w1"}}, 404},
  };
  // Starts from a fresh copy each time, so every added case lacks exactly one value.
  for (const char* missing : {"corvaneId", "appId", "channelCode", "ver", "imei", "md5Code"}) {
    Query query = kSoftware;
    query.erase(missing);
    cases.push_back({"/mobile/soft-reg.wg", query, 400});
  }
  for (const auto& c : cases) {
    const Reply reply = server.answer(c.path, c.query);
    EXPECT_EQ(reply.status, c.status) << c.path << " with " << c.query.size() << " values";
    // "Id>" ends the tags of both corvaneId and widgetId, so one search covers the two.
    EXPECT_EQ(reply.body.find("Id>"), std::string::npos) << "an id in a refusal: " << reply.body;
  }
}

TEST(PlatformRepliesTest, WidgetIdsAreStablePerPlatformAndApp) {
  const std::string id = PlatformReplies::widgetIdFor("c1", "100");
  EXPECT_EQ(id, PlatformReplies::widgetIdFor("c1", "100"));
  EXPECT_NE(id, PlatformReplies::widgetIdFor("c2", "100"));
  EXPECT_NE(id, PlatformReplies::widgetIdFor("c1", "101"));
  // Both pairs join to "abc"; the ids differ only if the boundary between the two parts counts.
  EXPECT_NE(PlatformReplies::widgetIdFor("ab", "c"), PlatformReplies::widgetIdFor("a", "bc"));
}

TEST(ReportRepliesTest, ReportsAndBatchesAreTakenOnlyWhole) {
  const Query install = {{"txSessionKey", "k"},
                         {"portalAppId", "10001001"},
                         {"intallAppId", "2001"},
                         {"platFormId", "0"}};
  struct Case {
    std::string method;
    std::string path;
    Query query;
    std::string body;
    unsigned status;
  };
  // Single reports come by GET with their values in the query, batches by POST as a JSON array. An
  // empty array is a valid batch, but "{}" is JSON of the wrong kind and "[" is no JSON, so both
  // get 400. Methods are compared with their case: "post" gets 501.
  const std::vector<Case> cases = {
      {"GET", "/myspace/installWidget.action", install, "", 200},
      {"GET", "/myspace/unInstallWidget.action", install, "", 200},
      {"GET", "/myspace/installWidget.action", {{"txSessionKey", "k"}}, "", 400},
      {"GET", "/myspace/startWidget.action", {{"txSessionKey", "k"}, {"startId", "2001"}}, "", 200},
      {"GET", "/myspace/startWidget.action", {{"startId", "2001"}}, "", 400},
      {"POST", "/myspace/delayStartWidget.action", {}, R"([{"startId":"1"}])", 200},
      {"POST", "/myspace/delayInstallWidget.action", {}, "[]", 200},
      {"POST", "/myspace/delayUnInstallWidget.action", {}, "{}", 400},
      {"POST", "/myspace/delayStartWidget.action", {}, "[", 400},
      {"post", "/myspace/delayStartWidget.action", {}, "[]", 501},
  };
  for (const auto& c : cases) {
    const auto reply = answerReport(c.method, c.path, c.query, c.body);
    ASSERT_TRUE(reply) << c.path;
    EXPECT_EQ(reply->status, c.status) << c.method << " " << c.path << " " << c.body;
  }
  EXPECT_FALSE(answerReport("GET", "/mobile/wg-reg.wg", {}, ""));
}

TEST(RequestRecordTest, EachRequestIsOneLineOfJsonHoldingItsValuesExactly) {
  RequestSeen seen{"2026-12-17T14:00:00Z",
                   "POST",
                   "/mobile/report.wg",
                   {{"a", "x&y=\"z\"\n"}, {"raw", std::string("\xff\xfe")}},
                   "k=v&w=1",
                   200};
  // The value of "a" holds a line break, which must be escaped for the record to stay on one line.
  // The bytes in "raw" never occur in UTF-8, and nlohmann's dump throws on such text by default.
  const std::string line = recordLine(seen);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto json = nlohmann::json::parse(line);
  EXPECT_EQ(json["method"], "POST");
  EXPECT_EQ(json["path"], "/mobile/report.wg");
  EXPECT_EQ(json["query"]["a"], "x&y=\"z\"\n");
  EXPECT_EQ(json["body"], "k=v&w=1");
  EXPECT_EQ(json["status"], 200);
  // A request without a range has no such member at all, not an empty one.
  EXPECT_FALSE(json.contains("range"));
  seen.range = "bytes=10-";
  EXPECT_EQ(nlohmann::json::parse(recordLine(seen))["range"], "bytes=10-");
  // Bytes that are not UTF-8 are replaced, not a reason to lose the line.
  EXPECT_FALSE(json["query"]["raw"].get<std::string>().empty());
}

TEST(RequestRecordTest, TheLogAppendsAcrossRunsInANewFolder) {
  // This is GoogleTest's TempDir function, which returns a path. Including support/TempDir.h here
  // would make "testing" mean corvane::testing and change the call.
  const auto dir = std::filesystem::path(testing::TempDir()) / "platform-data-test" / "nested";
  // Clears what an earlier run may have left, which would add lines, and removes both levels so
  // that the log has to create them.
  std::filesystem::remove_all(dir.parent_path());
  {
    // The inner scope destroys this log before the next one opens the same folder, as between two
    // runs.
    RequestLog log(dir.string());
    log.add({"t1", "GET", "/one", {}, "", 200});
  }
  RequestLog log(dir.string());
  log.add({"t2", "GET", "/two", {}, "", 400});
  // Reads while the second log is still open, so add must have written its line out by the time it
  // returns.
  std::ifstream in(log.path());
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"], "/one");
  EXPECT_EQ(lines[1]["status"], 400);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(RequestRecordTest, AnUnwritableFolderIsReported) {
  // The kernel lets nobody create folders in /proc, so this fails for root as well.
  EXPECT_THROW(RequestLog("/proc/no-such-folder"), std::exception);
}

}  // namespace
}  // namespace corvane::platformserver
