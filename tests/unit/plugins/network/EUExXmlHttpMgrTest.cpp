/*
 * Drives zodXmlHttpMgr as a page would and compares the exact JavaScript lines it evaluates with
 * the expected ones, while a scripted HTTP server plays the other end. A request is opened, for a
 * POST given its data, and then sent; the answer arrives later, while the GLib loop runs. The
 * tests therefore pump that loop and drain the harness until a line with a final status appears.
 * Besides plain answers they cover progress, timeouts, size and concurrency limits, reused opIds,
 * and silence after a close or page change.
 */
#include "plugins/xmlhttp/EUExXmlHttpMgr.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/GlibLoop.h"
#include "support/PluginHarness.h"
#include "support/ScriptedHttpServer.h"

namespace corvane {
namespace {

using testing::HttpExchange;
using testing::runGlibFor;
using testing::runGlibUntil;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// Builds the script expected for one answer event; the tests use status 0 for progress, 1 for the
// complete answer and -1 for a failure. The data is pasted in unescaped, so a caller passes text
// already escaped for a single-quoted JavaScript string. onData(7, 0, "100") ends in
// onData(7,0,'100')}.
std::string onData(int opId, int status, const std::string& data) {
  return "if(zodXmlHttpMgr.onData!=null){zodXmlHttpMgr.onData(" + std::to_string(opId) + "," +
         std::to_string(status) + ",'" + data + "')}";
}

// The guard here has no "!=null" and the percentage is an unquoted number, unlike in onData. The
// comparison is by exact text, so both differences matter.
std::string onPostProgress(int opId, int percent) {
  return "if(zodXmlHttpMgr.onPostProgress){zodXmlHttpMgr.onPostProgress(" + std::to_string(opId) +
         "," + std::to_string(percent) + ")}";
}

// Looks for the status together with the quote that opens the data. A progress line contains
// ",0,'" and an upload progress line has no quote at all, so neither ends the wait.
bool isFinal(const std::string& line) {
  return line.find(",1,'") != std::string::npos || line.find(",-1,'") != std::string::npos;
}

// gtest builds this fixture anew for each test, so opIds, served paths and recorded exchanges
// start fresh and tests may reuse the same numbers.
class EUExXmlHttpMgrTest : public ::testing::Test {
 protected:
  EUExXmlHttpMgrTest() { harness.registerPlugin<EUExXmlHttpMgr>("EUExXmlHttpMgr"); }

  // Hands back what the harness returns for this one call, which is how tests see refusals made
  // during the call itself. These lines are not added to events.
  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    return harness.call("zodXmlHttpMgr", method, args);
  }
  // Every event up to and including the first final onData.
  std::vector<std::string> eventsUntilAnswer() {
    // Each poll drains the harness, so the lines must be gathered in a member until a final one is
    // among them. Lines drained in the same batch after the final one are returned too; the form
    // test relies on this to see the closing upload progress behind the answer.
    runGlibUntil([&] {
      auto fresh = harness.takeEvaluated();
      events.insert(events.end(), fresh.begin(), fresh.end());
      return std::any_of(events.begin(), events.end(), isFinal);
    });
    // Leaves the member empty. Otherwise the final line of one request would end the wait for the
    // next one at its first poll.
    return std::exchange(events, {});
  }
  std::vector<std::string> get(const std::string& opId, const std::string& path,
                               const std::string& timeOut = "") {
    call("open", {opId, "GET", server.url(path), timeOut});
    call("send", {opId});
    return eventsUntilAnswer();
  }

  testing::PluginHarness harness;
  ScriptedHttpServer server;
  std::vector<std::string> events;
};

TEST_F(EUExXmlHttpMgrTest, GetDeliversTheBodyWithProgressOnlyWhenTheLengthIsKnown) {
  const std::string text = "it's \"quoted\" & \\ \nline two\r\n中文";
  // Quotes, the ampersand and the backslash each gain a backslash, and the line breaks become the
  // two-character sequences \n and \r. The Chinese characters pass through unchanged.
  const std::string escaped = "it\\'s \\\"quoted\\\" \\& \\\\ \\nline two\\r\\n中文";
  server.serve("/length", ScriptedReply(200, text));
  ScriptedReply streamed(200, text);
  // With no announced length there is no total to compute a percentage from, so the expected
  // events for this path hold just the answer.
  streamed.sendLength = false;
  server.serve("/stream", streamed);
  server.serve("/missing", ScriptedReply(404, "not found here"));
  server.serve("/empty", ScriptedReply(200, ""));
  // The byte E9 on its own is not valid UTF-8. Such a body is reported as "(null)", the same text
  // an empty body gives.
  server.serve("/latin1", ScriptedReply(200, "caf\xE9"));

  // The opId "7a" is read as 7: leading digits count and the rest is dropped.
  EXPECT_EQ(get("7a", "/length"),
            (std::vector<std::string>{onData(7, 0, "100"), onData(7, 1, escaped)}));
  EXPECT_EQ(get("8", "/stream"), (std::vector<std::string>{onData(8, 1, escaped)}));
  // An error status keeps its answer; the console names the status.
  EXPECT_EQ(get("9", "/missing"),
            (std::vector<std::string>{onData(9, 0, "100"),
                                      "console.warn('corvane: zodXmlHttpMgr request 9 to " +
                                          server.url("/missing") +
                                          " was answered with the HTTP status 404');",
                                      onData(9, 1, "not found here")}));
  EXPECT_EQ(get("10", "/empty"), (std::vector<std::string>{onData(10, 1, "(null)")}));
  EXPECT_EQ(get("11", "/latin1").back(), onData(11, 1, "(null)"));
}

TEST_F(EUExXmlHttpMgrTest, ProgressRisesThroughALargeBody) {
  server.serve("/big", ScriptedReply(200, std::string(3 * 1024 * 1024, 'a')));
  const auto lines = get("1", "/big");
  // Two progress lines and the answer are the least that can show a rise.
  ASSERT_GE(lines.size(), 3u);
  int last = -1;
  // Stops one short of the end, because the last line is the answer and lacks the progress prefix.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string prefix = "if(zodXmlHttpMgr.onData!=null){zodXmlHttpMgr.onData(1,0,'";
    ASSERT_TRUE(lines[i].starts_with(prefix)) << lines[i];
    // std::stoi stops at the first character that is no digit, so "37')}" yields 37.
    const int percent = std::stoi(lines[i].substr(prefix.size()));
    EXPECT_GE(percent, last);
    last = percent;
  }
  EXPECT_EQ(last, 100);
}

// The percentages of the progress events among `lines`.
std::vector<int> progressOf(const std::vector<std::string>& lines, int opId) {
  // The prefix includes the bracket before the opId and the comma after it, so asking for request
  // 1 does not pick up lines of request 11.
  const std::string prefix =
      "if(zodXmlHttpMgr.onData!=null){zodXmlHttpMgr.onData(" + std::to_string(opId) + ",0,'";
  std::vector<int> percents;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) {
      percents.push_back(std::stoi(line.substr(prefix.size())));
    }
  }
  return percents;
}

TEST_F(EUExXmlHttpMgrTest, ProgressComesAtMostOncePerPercentAndOncePer100Ms) {
  server.serve("/big", ScriptedReply(200, std::string(8 * 1024 * 1024, 'a')));
  // The page's clock stands still: after the first step only the last one
  // is told.
  auto percents = progressOf(get("1", "/big"), 1);
  ASSERT_EQ(percents.size(), 2u) << ::testing::PrintToString(percents);
  EXPECT_LT(percents[0], 100);
  EXPECT_EQ(percents[1], 100);

  // With a clock that leaps ahead, each percent is told once at most.
  const guint ticker = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        // Each tick moves the page's clock by 1000 ms, well past the 100 ms spacing, so the limit
        // of one event per percent is what remains to be tested. The lambda captures nothing
        // because GLib takes a plain function pointer; the loop comes in through the data
        // argument.
        static_cast<platform::test::TestMainLoop*>(data)->advance(1000ms);
        return G_SOURCE_CONTINUE;
      },
      &harness.platform.loop);
  call("open", {"2", "GET", server.url("/big"), ""});
  call("send", {"2"});
  percents = progressOf(eventsUntilAnswer(), 2);
  // Removed before the next assertion, since a failing ASSERT returns from the test at once. A
  // timer left running would keep a pointer into a harness that is destroyed with the fixture.
  g_source_remove(ticker);
  ASSERT_FALSE(percents.empty());
  // 101 is the count of whole percentages from 0 to 100.
  EXPECT_LE(percents.size(), 101u);
  // Finds the first neighbours where the left value is not smaller than the right one, such as 5,
  // 5 or 7, 6. Reaching the end means the values rise strictly.
  EXPECT_TRUE(std::adjacent_find(percents.begin(), percents.end(), std::greater_equal<int>()) ==
              percents.end())
      << ::testing::PrintToString(percents);
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(EUExXmlHttpMgrTest, AnAnswerPastTheTextLimitEndsAsAFailureAndSaysWhy) {
  // 256 * 1024 is the 262144 that the warning below spells out, so the two must change together.
  constexpr std::size_t kLimit = 256 * 1024;
  harness.services.httpTextLimit = kLimit;
  // The limit is inclusive: a body of exactly kLimit bytes is delivered, and one byte more makes
  // the request fail.
  server.serve("/fits", ScriptedReply(200, std::string(kLimit, 'f')));
  server.serve("/big", ScriptedReply(200, std::string(kLimit + 1, 'b')));
  ScriptedReply streamed(200, std::string(4 * kLimit, 's'));
  // Here no header announces the size, so the excess can show up only as the bytes arrive.
  streamed.sendLength = false;
  server.serve("/stream", streamed);
  server.on("/form",
            [](const HttpExchange&) { return ScriptedReply(200, std::string(kLimit * 2, 'p')); });

  EXPECT_EQ(get("1", "/fits").back(), onData(1, 1, std::string(kLimit, 'f')));
  const std::string why =
      " was stopped: its answer is larger than 262144 bytes (the Info.json setting "
      "http_text_limit_mb)');";
  for (const char* path : {"/big", "/stream"}) {
    SCOPED_TRACE(path);
    const auto lines = get("2", path);
    // Progress may come before the stop, so just the last two lines are fixed: the warning, then
    // the failure.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "console.warn('corvane: zodXmlHttpMgr request 2 to " + server.url(path) + why);
    EXPECT_EQ(lines.back(), onData(2, -1, ""));
  }
  call("open", {"3", "POST", server.url("/form"), ""});
  call("setPostData", {"3", "0", "a", "1"});
  call("send", {"3"});
  const auto lines = eventsUntilAnswer();
  // A stopped form post ends with these two lines alone; the full upload progress that follows a
  // successful one is absent.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0],
            "console.warn('corvane: zodXmlHttpMgr request 3 to " + server.url("/form") + why);
  EXPECT_EQ(lines[1], onData(3, -1, ""));
  // Nothing more arrives for the stopped requests.
  runGlibFor(100ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(EUExXmlHttpMgrTest, ADuplicateOpIdIsRefusedAndTheFirstRequestGoesOn) {
  server.serve("/a", ScriptedReply(200, "first"));
  call("open", {"3", "GET", server.url("/a"), ""});
  // The refusal carries the opId of the request it leaves untouched. If the second open had
  // replaced the first, the later answer could not be "first" from /a.
  EXPECT_EQ(call("open", {"3", "POST", server.url("/b"), ""}),
            (std::vector<std::string>{onData(3, -1, "对象已存在，不能重复创建")}));
  call("send", {"3"});
  EXPECT_EQ(eventsUntilAnswer().back(), onData(3, 1, "first"));
  // Once answered, the opId is free again; a second send of the old one
  // does nothing.
  EXPECT_TRUE(call("send", {"3"}).empty());
  EXPECT_TRUE(call("open", {"3", "GET", server.url("/a"), ""}).empty());
}

TEST_F(EUExXmlHttpMgrTest, TimeOutsAreMillisecondsAndEmptyOrZeroMeanTwentySeconds) {
  ScriptedReply late(200, "late");
  // Lies between the 999 ms of the first case and the default wait. Were "999" read as seconds,
  // that case would receive the answer.
  late.delay = 1200ms;
  server.serve("/slow", late);
  struct Case {
    const char* timeOut;
    const char* expected;
  };
  for (const Case& c :
       {Case{"999", ""}, Case{"0", "late"}, Case{"", "late"}, Case{"abc", "late"}}) {
    const auto lines = get("5", "/slow", c.timeOut);
    ASSERT_FALSE(lines.empty());
    // The expected text also picks the status: empty means a timeout with -1, anything else an
    // answer with 1.
    EXPECT_EQ(lines.back(), onData(5, *c.expected != '\0' ? 1 : -1, c.expected)) << c.timeOut;
  }
}

TEST_F(EUExXmlHttpMgrTest, AFailedRequestTellsTheAuthorWhyInTheConsole) {
  ScriptedReply late(200, "late");
  late.delay = 1200ms;
  server.serve("/slow", late);
  const auto lines = get("5", "/slow", "100");
  ASSERT_EQ(lines.size(), 2u);
  // Compares just the start, leaving the wording of the reason after "failed: " open.
  EXPECT_TRUE(lines[0].starts_with("console.warn('corvane: zodXmlHttpMgr request 5 to " +
                                   server.url("/slow") + " failed: "))
      << lines[0];
  EXPECT_EQ(lines[1], onData(5, -1, ""));
}

TEST_F(EUExXmlHttpMgrTest, FormPostsAreEncodedByTheirPartsAndEndWithFullProgress) {
  server.on("/form", [](const HttpExchange& e) {
    // 19 characters are the whole of "multipart/form-data", which cuts off the boundary parameter
    // that follows it, and they still tell that type from the urlencoded one.
    return ScriptedReply(200, e.headers.at("content-type").substr(0, 19));
  });
  call("open", {"1", "post", server.url("/form"), ""});
  call("setPostData", {"1", "0", "a", "1"});
  // Setting the same name again replaces the value, so the body checked below has one "a", with
  // the spaces as %20 and the ampersand as %26.
  call("setPostData", {"1", "0", "a", "2 & 3"});
  call("setPostData", {"1", "1", "f", "no-such-file.txt"});  // ignored
  call("send", {"1"});
  EXPECT_EQ(eventsUntilAnswer(), (std::vector<std::string>{onData(1, 1, "application/x-www-f"),
                                                           onPostProgress(1, 100)}));
  EXPECT_EQ(server.exchanges().back().body, "a=2%20%26%203");

  std::filesystem::create_directories(harness.widgetDataFolder());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // request reads it.
  std::ofstream(harness.widgetDataFolder() / "upload.bin", std::ios::binary)
      << std::string(600 * 1024, 'u');
  call("open", {"2", "POST", server.url("/form"), ""});
  call("setPostData", {"2", "0", "a", "1"});
  call("setPostData", {"2", "1", "f", "wgt://upload.bin"});
  call("send", {"2"});
  const auto lines = eventsUntilAnswer();
  // At least one upload progress, then the answer, then the closing 100 percent.
  ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[lines.size() - 2], onData(2, 1, "multipart/form-data"));
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    EXPECT_TRUE(
        lines[i].starts_with("if(zodXmlHttpMgr.onPostProgress){zodXmlHttpMgr.onPostProgress(2,"))
        << lines[i];
  }
  EXPECT_EQ(lines.back(), onPostProgress(2, 100));
  const std::string body = server.exchanges().back().body;
  EXPECT_NE(body.find("filename=\"upload.bin\""), std::string::npos);
}

TEST_F(EUExXmlHttpMgrTest, ARawBodyIsPostedAtOnceAndAnsweredOnce) {
  server.on("/echo", [](const HttpExchange& e) { return ScriptedReply(200, "got " + e.body); });
  call("open", {"4", "POST", server.url("/echo"), ""});
  // An empty name makes the value the raw body instead of a form field.
  call("setPostData", {"4", "0", "", "raw text"});
  call("send", {"4"});
  const auto lines = eventsUntilAnswer();
  EXPECT_EQ(lines.back(), onData(4, 1, "got raw text"));
  // Leaves time for a second answer or a late progress event to show up, and for a repeated
  // request to reach the server.
  runGlibFor(200ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
  EXPECT_EQ(server.exchanges().size(), 1u);
}

TEST_F(EUExXmlHttpMgrTest, ClosedOrCleanedRequestsSendNothingMore) {
  ScriptedReply late(200, "late");
  late.delay = 300ms;
  server.serve("/slow", late);
  call("open", {"1", "GET", server.url("/slow"), ""});
  call("send", {"1"});
  call("open", {"2", "GET", server.url("/slow"), ""});
  call("send", {"2"});
  // Long enough for both requests to start, yet short of the 300 ms delay, so both are still
  // unanswered when they are ended.
  runGlibFor(50ms);
  call("close", {"1"});
  harness.loadPage(harness.web().currentUrl());  // a new page cleans the plugins
  // Drops whatever was evaluated up to and during the page load, so the final check sees later
  // lines alone.
  harness.takeEvaluated();
  runGlibFor(600ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(EUExXmlHttpMgrTest, PostDataForAGetOrAnUnknownRequestIsIgnored) {
  server.on("/echo", [](const HttpExchange& e) { return ScriptedReply(200, e.method + e.body); });
  call("setPostData", {"9", "0", "", "nobody"});
  call("open", {"1", "GET", server.url("/echo"), ""});
  EXPECT_TRUE(call("setPostData", {"1", "0", "", "raw"}).empty());
  call("send", {"1"});
  // The server echoes method and body joined, so a bare "GET" shows that the raw data was not
  // sent.
  EXPECT_EQ(eventsUntilAnswer().back(), onData(1, 1, "GET"));
  EXPECT_EQ(server.exchanges().size(), 1u);
}

// A page keeps at most the limit of requests in flight; one more fails as
// an unanswered request does, with one warning to the author, and a request
// goes out again once earlier ones have ended.
TEST_F(EUExXmlHttpMgrTest, APageHasAtMostTheLimitOfRequestsInFlight) {
  ScriptedReply late(200, "late");
  // Keeps the first requests unanswered while the loop below fills up the limit.
  late.delay = 300ms;
  server.serve("/slow", late);
  const int limit = static_cast<int>(EUExXmlHttpMgr::kMaxInFlight);
  for (int i = 1; i <= limit; ++i) {
    call("open", {std::to_string(i), "GET", server.url("/slow"), ""});
    ASSERT_TRUE(call("send", {std::to_string(i)}).empty());
  }
  const std::string over = std::to_string(limit + 1);
  call("open", {over, "GET", server.url("/slow"), ""});
  const auto refused = call("send", {over});
  // The refusal comes back from send itself, without the loop having to run.
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_TRUE(refused[0].starts_with("console.warn('corvane: zodXmlHttpMgr keeps at most " +
                                     std::to_string(limit) + " requests"))
      << refused[0];
  EXPECT_EQ(refused[1], onData(limit + 1, -1, ""));
  // Forgotten: the opId is free again, and a second refusal does not warn.
  call("open", {over, "GET", server.url("/slow"), ""});
  EXPECT_EQ(call("send", {over}), std::vector<std::string>{onData(limit + 1, -1, "")});

  int answered = 0;
  // Adds up over several polls, because answers may come in separate batches and each poll drains
  // them. The match ignores the opId, so requests may finish in any order.
  ASSERT_TRUE(runGlibUntil([&] {
    for (const std::string& line : harness.takeEvaluated()) {
      answered += line.ends_with(",1,'late')}") ? 1 : 0;
    }
    return answered == limit;
  }));
  EXPECT_EQ(get(over, "/slow").back(), onData(limit + 1, 1, "late"));
}

}  // namespace
}  // namespace corvane
