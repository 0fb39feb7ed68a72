/*
 * Runs the download plugin against a scripted local HTTP server and compares the script lines it
 * sends to the page, the files on disk and the stored record of each address. A test creates a
 * downloader under an opId, starts it, and turns the GLib loop until a status line ends the
 * download. Partial files and records outlive a failed or closed download, so later calls can
 * resume from them or clear them. Further tests cover the limit on simultaneous downloads, where
 * waiting ones start as others finish or are closed.
 */
#include "plugins/downloader/DownloadRecord.h"
#include "plugins/downloader/EUExDownloaderMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/GlibLoop.h"
#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"
#include "support/ScriptedHttpServer.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::runGlibFor;
using testing::runGlibUntil;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// A file that cannot be opened reads as empty text, so comparing with non-empty content also
// proves that the file exists.
std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
// 1. A piece joined at the wrong offset therefore shows up in a comparison.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  return bytes;
}

// The arguments are opId, total size, percent and status. Status 0 is progress, 1 is done and 2 is
// failed; a failure carries size 0 and percent 0.
std::string onStatus(int opId, long long size, int percent, int status) {
  return "if(zodDownloaderMgr.onStatus!=null){zodDownloaderMgr.onStatus(" + std::to_string(opId) +
         "," + std::to_string(size) + "," + std::to_string(percent) + "," + std::to_string(status) +
         ")}";
}

// Code 0 means a new downloader was made, 1 that the opId is already in use.
std::string created(int opId, int code) {
  return "if(zodDownloaderMgr.cbCreateDownloader!=null){zodDownloaderMgr.cbCreateDownloader(" +
         std::to_string(opId) + ",2," + std::to_string(code) + ");}";
}

// Looks only at the closing characters. Progress lines end in ",0)}" and callback lines in ");}",
// so neither is taken for an end.
bool endsDownload(const std::string& line) {
  return line.ends_with(",1)}") || line.ends_with(",2)}");
}

class EUExDownloaderMgrTest : public ::testing::Test {
 protected:
  EUExDownloaderMgrTest() { harness.registerPlugin<EUExDownloaderMgr>("EUExDownloaderMgr"); }

  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    return harness.call("zodDownloaderMgr", method, args);
  }
  // Gathers lines over many turns of the loop and returns them in order. If the wait gives up, the
  // list comes back without an ending line, and the caller's check of the last line has to catch
  // that.
  std::vector<std::string> eventsUntilEnd() {
    std::vector<std::string> events;
    runGlibUntil([&] {
      auto fresh = harness.takeEvaluated();
      events.insert(events.end(), fresh.begin(), fresh.end());
      return std::any_of(events.begin(), events.end(), endsDownload);
    });
    return events;
  }
  // The answers to the two calls are dropped and only later events are returned. Every download
  // goes to the path of saved(). A `mode` of "1" allows resuming, "0" does not.
  std::vector<std::string> downloadOnce(const std::string& opId, const std::string& path,
                                        const std::string& mode) {
    call("createDownloader", {opId});
    call("download", {opId, server.url(path), "wgt://saved/file.bin", mode});
    return eventsUntilEnd();
  }
  // The record getInfo answers, parsed; absent for an empty answer.
  std::optional<nlohmann::json> info(const std::string& path) {
    const auto lines = call("getInfo", {server.url(path)});
    const std::string start =
        "if(zodDownloaderMgr.cbGetInfo!=null){zodDownloaderMgr.cbGetInfo(0,1,'";
    EXPECT_EQ(lines.size(), 1u);
    if (lines.size() != 1 || !lines[0].starts_with(start))
      return std::nullopt;
    // Cuts off the start and the 4 closing characters ');} to leave the script string. It is still
    // escaped, so it has to be decoded before it is JSON; text that cannot be decoded counts as an
    // empty answer.
    const std::string text = testing::decodeScriptString(
                                 lines[0].substr(start.size(), lines[0].size() - start.size() - 4))
                                 .value_or("");
    if (text.empty())
      return std::nullopt;
    return nlohmann::json::parse(text);
  }
  // Waits for the progress event of 300000 of 1 MiB: where the server stalls.
  bool reachedStall() {
    // 300000 of 1048576 bytes is 28.6 percent, reported as 28. This only fits a reply of exactly 1
    // MiB that stalls after 300000 bytes.
    std::vector<std::string> events;
    return runGlibUntil([&] {
      auto fresh = harness.takeEvaluated();
      events.insert(events.end(), fresh.begin(), fresh.end());
      return std::any_of(events.begin(), events.end(),
                         [](const std::string& line) { return line.ends_with(",28,0)}"); });
    });
  }
  fs::path saved() const { return harness.widgetDataFolder() / "saved" / "file.bin"; }
  // The partial file of the download of "/file" to saved().
  fs::path temporary() const {
    // The name is derived from the address and the save path together, so another address saving
    // to the same place has a partial file of its own.
    return temporaryDownloadPath(server.url("/file"), saved().string());
  }

  testing::PluginHarness harness;
  ScriptedHttpServer server;
};

TEST_F(EUExDownloaderMgrTest, ADownloadReportsRisingProgressAndLeavesTheFileInPlace) {
  // The odd 5 bytes make the size no multiple of a round block, so a lost tail would be noticed.
  const std::string whole = patternBytes(3 * 1024 * 1024 + 5);
  server.serve("/file", ScriptedReply(200, whole));
  EXPECT_EQ(call("createDownloader", {"4"}), std::vector<std::string>{created(4, 0)});
  EXPECT_EQ(call("createDownloader", {"4"}), std::vector<std::string>{created(4, 1)});
  call("download", {"4", server.url("/file"), "wgt://saved/file.bin", "0"});
  const auto events = eventsUntilEnd();
  ASSERT_GE(events.size(), 2u);
  const long long size = static_cast<long long>(whole.size());
  EXPECT_EQ(events.back(), onStatus(4, size, 100, 1));
  // Starts below zero so that a first report of 0 percent passes. Each later one must be strictly
  // higher, so no percentage is reported twice.
  int last = -1;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const std::string prefix = "if(zodDownloaderMgr.onStatus!=null){zodDownloaderMgr.onStatus(4," +
                               std::to_string(size) + ",";
    ASSERT_TRUE(events[i].starts_with(prefix) && events[i].ends_with(",0)}")) << events[i];
    // std::stoi stops at the comma, so "57,0)}" reads as 57.
    const int percent = std::stoi(events[i].substr(prefix.size()));
    EXPECT_GT(percent, last);
    last = percent;
  }
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
  EXPECT_TRUE(contentsOf(saved()) == whole);
  EXPECT_FALSE(fs::exists(temporary()));
  EXPECT_EQ(info("/file")->at("fileSize"), std::to_string(size));

  // Done once: the downloader does not download again, until it is closed
  // and created anew.
  EXPECT_TRUE(call("download", {"4", server.url("/file"), "wgt://other.bin", "0"}).empty());
  // Gives a download that was wrongly started the time to show itself.
  runGlibFor(100ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
  EXPECT_TRUE(call("closeDownloader", {"4"}).empty());
  // Code 0 again: closing has freed the opId.
  EXPECT_EQ(call("createDownloader", {"4"}), std::vector<std::string>{created(4, 0)});
}

TEST_F(EUExDownloaderMgrTest, AnInterruptedDownloadResumesAfterARestartToTheExactFile) {
  const std::string whole = patternBytes(2 * 1024 * 1024 + 77);
  ScriptedReply reply(200, whole);
  reply.honourRanges = true;
  // The full length is announced but only 700000 bytes arrive, so the download fails and its
  // partial file holds exactly those.
  reply.dropAfter = 700000;  // the server dies part-way
  server.serve("/file", reply);
  EXPECT_EQ(downloadOnce("1", "/file", "1").back(), onStatus(1, 0, 0, 2));
  EXPECT_FALSE(fs::exists(saved()));
  EXPECT_EQ(fs::file_size(temporary()), 700000u);

  // The plugin's objects go with the old view, so what follows can rely only on the record and the
  // partial file.
  harness.replaceView();
  reply.dropAfter.reset();
  server.serve("/file", reply);
  const auto record = info("/file");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->at("savePath"), saved().string());
  EXPECT_EQ(record->at("fileSize"), std::to_string(whole.size()));
  // Sizes are kept in the record as text, not as JSON numbers.
  EXPECT_EQ(record->at("currentSize"), "700000");
  EXPECT_EQ(record->at("lastTime").get<std::string>().size(), 19u);  // yyyy-MM-dd HH:mm:ss

  const auto events = downloadOnce("2", "/file", "1");
  EXPECT_EQ(events.back(), onStatus(2, static_cast<long long>(whole.size()), 100, 1));
  // Progress counts the bytes kept from before: it starts at a third.
  const std::string prefix = "if(zodDownloaderMgr.onStatus!=null){zodDownloaderMgr.onStatus(2," +
                             std::to_string(whole.size()) + ",";
  ASSERT_TRUE(events.front().starts_with(prefix)) << events.front();
  // 700000 of 2097229 bytes is 33.4 percent, so a first report below 33 would mean that the kept
  // bytes were not counted.
  EXPECT_GE(std::stoi(events.front().substr(prefix.size())), 33);
  EXPECT_TRUE(contentsOf(saved()) == whole);
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  // Byte positions count from 0, so with 700000 bytes on disk the next one needed is number
  // 700000. The server then sends just the remaining 1397229.
  EXPECT_EQ(seen[1].headers.at("range"), "bytes=700000-");
  EXPECT_EQ(seen[1].bodyBytesSent, static_cast<std::int64_t>(whole.size()) - 700000);
}

TEST_F(EUExDownloaderMgrTest, ADownloadNeverResumesFromAnotherAddresssPartialFile) {
  // Both bodies have the same length, so a file mixed from the two would have the right size and
  // only its content would give it away.
  const std::string first = patternBytes(900000);
  const std::string second(900000, 'z');
  ScriptedReply dying(200, first);
  dying.honourRanges = true;
  dying.dropAfter = 300000;
  server.serve("/a", dying);
  ScriptedReply other(200, second);
  other.honourRanges = true;
  server.serve("/b", other);

  // The same file name in two folders, then the same save path: each time
  // the address differs, so the other's partial file is no start.
  call("createDownloader", {"1"});
  call("download", {"1", server.url("/a"), "wgt://one/file.bin", "1"});
  ASSERT_EQ(eventsUntilEnd().back(), onStatus(1, 0, 0, 2));
  call("createDownloader", {"2"});
  call("download", {"2", server.url("/b"), "wgt://two/file.bin", "1"});
  EXPECT_EQ(eventsUntilEnd().back(), onStatus(2, 900000, 100, 1));
  EXPECT_TRUE(contentsOf(harness.widgetDataFolder() / "two" / "file.bin") == second);

  call("createDownloader", {"3"});
  // Same save path as the first download but another address. The partial file of "/a" must be
  // neither continued nor deleted.
  call("download", {"3", server.url("/b"), "wgt://one/file.bin", "1"});
  EXPECT_EQ(eventsUntilEnd().back(), onStatus(3, 900000, 100, 1));
  EXPECT_TRUE(contentsOf(harness.widgetDataFolder() / "one" / "file.bin") == second);
  // None of the three requests so far may ask for a range, as each address was fetched for the
  // first time.
  for (const auto& exchange : server.exchanges()) {
    EXPECT_EQ(exchange.headers.count("range"), 0u) << exchange.target;
  }

  // The first address's own partial file is still there to resume from.
  dying.dropAfter.reset();
  server.serve("/a", dying);
  call("createDownloader", {"4"});
  call("download", {"4", server.url("/a"), "wgt://one/file.bin", "1"});
  EXPECT_EQ(eventsUntilEnd().back(), onStatus(4, 900000, 100, 1));
  EXPECT_TRUE(contentsOf(harness.widgetDataFolder() / "one" / "file.bin") == first);
  // Resuming "/a" starts at its own 300000 bytes, although "/b" has since saved a whole file under
  // the same path.
  EXPECT_EQ(server.exchanges().back().headers.at("range"), "bytes=300000-");
}

TEST_F(EUExDownloaderMgrTest, ClosingMidWayKeepsARecordAndAResumablePartialFile) {
  const std::string whole = patternBytes(1024 * 1024);
  ScriptedReply reply(200, whole);
  // The server goes silent but keeps the connection, so the download is still running when it is
  // closed.
  reply.stallAfter = 300000;
  server.serve("/file", reply);
  call("createDownloader", {"1"});
  call("download", {"1", server.url("/file"), "wgt://saved/file.bin", "1"});
  ASSERT_TRUE(reachedStall());
  EXPECT_TRUE(call("closeDownloader", {"1"}).empty());
  // Closing is silent: no failure line may arrive afterwards either.
  runGlibFor(100ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
  const auto record = info("/file");
  ASSERT_TRUE(record);
  // The record agrees with the partial file, so a later download can ask for the right range.
  EXPECT_EQ(record->at("currentSize"), "300000");
  EXPECT_EQ(fs::file_size(temporary()), 300000u);

  // Without resuming, a closed download leaves no partial file behind.
  call("createDownloader", {"2"});
  call("download", {"2", server.url("/file"), "wgt://saved/file.bin", "0"});
  ASSERT_TRUE(reachedStall());
  // A partial file is used while running even without resuming; the difference is what happens to
  // it on closing.
  EXPECT_TRUE(fs::exists(temporary()));
  harness.loadPage(harness.web().currentUrl());  // a new page closes every downloader
  EXPECT_FALSE(fs::exists(temporary()));
}

TEST_F(EUExDownloaderMgrTest, WithoutALengthThereIsNoProgressAndTheSizeIsMinusOne) {
  ScriptedReply reply(200, "streamed until the connection closes");
  reply.sendLength = false;
  server.serve("/stream", reply);
  // Exactly one event: with the total unknown there is no percentage to report, and the end gives
  // size -1 with 100 percent.
  EXPECT_EQ(downloadOnce("3", "/stream", "0"), std::vector<std::string>{onStatus(3, -1, 100, 1)});
  EXPECT_EQ(contentsOf(saved()), "streamed until the connection closes");
}

TEST_F(EUExDownloaderMgrTest, SizesBeyondTwoGigabytesAreReportedWhole) {
  ScriptedReply reply(200, std::string(100000, 'x'));
  // Switches off the reply's own length so that the made-up header below is the one sent.
  reply.sendLength = false;
  reply.headers = {{"Content-Length", "5368709120"}};  // 5 GiB; the server stops early
  server.serve("/huge", reply);
  const auto events = downloadOnce("1", "/huge", "1");
  // 5 GiB does not fit in 32 bits, so a narrower integer on the way would show here. The 100000
  // bytes received are still 0 percent.
  EXPECT_EQ(events.front(), onStatus(1, 5368709120LL, 0, 0));
  // The connection ends long before the announced size, which counts as a failure and not as a
  // short file.
  EXPECT_EQ(events.back(), onStatus(1, 0, 0, 2));
  EXPECT_EQ(info("/huge")->at("fileSize"), "5368709120");
}

TEST_F(EUExDownloaderMgrTest, AnErrorStatusFailsAndSavesNothing) {
  server.serve("/gone", ScriptedReply(404, "not found page"));
  // No progress line comes first, and the body of the error page never becomes the saved file.
  EXPECT_EQ(downloadOnce("3", "/gone", "1"), std::vector<std::string>{onStatus(3, 0, 0, 2)});
  EXPECT_FALSE(fs::exists(saved()));
}

TEST_F(EUExDownloaderMgrTest, GetInfoAndClearTaskWorkOnTheRecord) {
  EXPECT_FALSE(info("/never"));  // answered with empty data

  server.serve("/file", ScriptedReply(200, "content"));
  downloadOnce("1", "/file", "0");
  // A finished download leaves no partial file, so one is planted to see that clearing removes it.
  std::ofstream(temporary(), std::ios::binary) << "partial";
  // Without the flag, clearing drops the record and the partial file but leaves the finished
  // download.
  call("clearTask", {server.url("/file")});
  EXPECT_TRUE(fs::exists(saved()));
  EXPECT_FALSE(fs::exists(temporary()));
  EXPECT_FALSE(info("/file"));

  // Clearing removed the record, so the file is downloaded again before each further try.
  downloadOnce("2", "/file", "0");
  call("clearTask", {server.url("/file"), "1", "extra"});  // the flag counts only alone
  EXPECT_TRUE(fs::exists(saved()));
  downloadOnce("3", "/file", "0");
  // With "1" as the sole extra argument the finished file is deleted too.
  call("clearTask", {server.url("/file"), "1"});
  EXPECT_FALSE(fs::exists(saved()));
  EXPECT_FALSE(info("/file"));
}

TEST_F(EUExDownloaderMgrTest, UnknownDownloadersAreReportedAsBadArguments) {
  // The error carries opId 0; the console names the opId the page gave.
  EXPECT_EQ(call("download", {"9", server.url("/x"), "wgt://a.bin", "0"}),
            (std::vector<std::string>{
                "console.warn('corvane: zodDownloaderMgr.download: no downloader was created "
                "under the opId \\\"9\\\"');",
                "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1070201,'参数错误');}"}));
  EXPECT_EQ(call("closeDownloader", {"9"}),
            (std::vector<std::string>{
                "console.warn('corvane: zodDownloaderMgr.closeDownloader: no downloader was "
                "created under the opId \\\"9\\\"');",
                "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1070301,'参数错误');}"}));
}

// Downloads beyond the limit wait for their turn instead of failing: the
// server never sees more at once, and every one of them completes.
TEST_F(EUExDownloaderMgrTest, DownloadsBeyondTheLimitWaitTheirTurn) {
  // Atomic because the server handles several requests at the same time, away from the test's own
  // thread.
  std::atomic<int> active{0};
  std::atomic<int> most{0};
  server.on("/file", [&](const testing::HttpExchange&) {
    const int now = ++active;
    most = std::max(most.load(), now);
    // Holds each request open long enough for the running ones to overlap; otherwise `most` could
    // stay low even with no limit.
    std::this_thread::sleep_for(200ms);
    --active;
    return ScriptedReply(200, "data");
  });
  const int limit = static_cast<int>(EUExDownloaderMgr::kMaxRunning);
  // Six more than may run at once, so the queue is used and has to empty itself.
  const int count = limit + 6;
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    const std::string opId = std::to_string(i);
    call("createDownloader", {opId});
    for (const std::string& line :
         call("download", {opId, server.url("/file"), "wgt://saved/" + opId + ".bin", "0"})) {
      lines.push_back(line);
    }
  }
  // Six downloads wait, yet the warning comes a single time, and waiting raises no error.
  ASSERT_EQ(lines.size(), 1u) << "one warning, when the first download has to wait";
  EXPECT_TRUE(lines[0].starts_with("console.warn('corvane: zodDownloaderMgr runs at most " +
                                   std::to_string(limit) + " downloads"))
      << lines[0];
  int finished = 0;
  ASSERT_TRUE(runGlibUntil([&] {
    // The next download starts from the engine's run loop.
    harness.platform.loop.runPending();
    for (const std::string& line : harness.takeEvaluated()) {
      // Counts successful ends only. A failed download would leave the count short, and the wait
      // would fail instead of passing.
      finished += line.ends_with(",100,1)}") ? 1 : 0;
    }
    return finished == count;
  }));
  // The highest number seen at once may be below the limit, but never above it.
  EXPECT_LE(most.load(), limit);
  for (int i = 1; i <= count; ++i) {
    EXPECT_EQ(contentsOf(harness.widgetDataFolder() / "saved" / (std::to_string(i) + ".bin")),
              "data");
  }
}

// A closed download makes room at once, and a closed waiting one never
// starts.
TEST_F(EUExDownloaderMgrTest, ClosingFreesARunningOrWaitingDownload) {
  ScriptedReply stalled(200, patternBytes(100000));
  // Each of these stays unfinished after 1000 of its 100000 bytes and so occupies its place until
  // it is closed.
  stalled.stallAfter = 1000;
  server.serve("/stall", stalled);
  server.serve("/quick", ScriptedReply(200, "quick"));
  const int limit = static_cast<int>(EUExDownloaderMgr::kMaxRunning);
  for (int i = 1; i <= limit; ++i) {
    call("createDownloader", {std::to_string(i)});
    call("download",
         {std::to_string(i), server.url("/stall"), "wgt://s/" + std::to_string(i), "0"});
  }
  // With every place taken, 100 and then 101 have to wait, in that order.
  call("createDownloader", {"100"});
  call("download", {"100", server.url("/quick"), "wgt://never.bin", "0"});
  call("createDownloader", {"101"});
  call("download", {"101", server.url("/quick"), "wgt://quick.bin", "0"});
  call("closeDownloader", {"100"});
  harness.takeEvaluated();
  // Closing a waiting download frees no running place, so 101 must still be waiting after this
  // time.
  runGlibFor(300ms);
  EXPECT_FALSE(fs::exists(harness.widgetDataFolder() / "quick.bin"));

  // Frees one real place. The next in line would have been 100, but it was closed, so 101 starts.
  call("closeDownloader", {"1"});
  ASSERT_TRUE(runGlibUntil([&] {
    for (const std::string& line : harness.takeEvaluated()) {
      // Only 101 can end this way, since the other downloads are stalled or closed.
      if (line.ends_with(",100,1)}")) {
        return true;
      }
    }
    return false;
  }));
  EXPECT_EQ(contentsOf(harness.widgetDataFolder() / "quick.bin"), "quick");
  // 100 stood ahead of 101 in the queue, so a missing file shows that closing really took it out.
  EXPECT_FALSE(fs::exists(harness.widgetDataFolder() / "never.bin"));
}

// A running download keeps the bytes received in its record as it goes,
// so an engine killed mid-way still knows how far it came.
TEST_F(EUExDownloaderMgrTest, ARunningDownloadRecordsItsProgress) {
  ScriptedReply reply(200, patternBytes(1024 * 1024));
  reply.stallAfter = 300000;
  server.serve("/file", reply);
  call("createDownloader", {"1"});
  call("download", {"1", server.url("/file"), "wgt://saved/file.bin", "1"});
  // Download 1 is left running from here on, so the record is read in mid-download.
  ASSERT_TRUE(reachedStall());
  auto record = info("/file");
  ASSERT_TRUE(record);
  const std::string first = record->at("currentSize");
  // std::stoll throws on empty text, so an absent size has to stop the test here.
  ASSERT_FALSE(first.empty());
  EXPECT_GT(std::stoll(first), 0);
  // Only a range is checked, as the stored count may lag behind the bytes already received.
  EXPECT_LE(std::stoll(first), 300000);
  EXPECT_EQ(record->at("lastTime").get<std::string>().size(), 19u);

  // A completed download leaves no progress of its own in the record.
  server.serve("/whole", ScriptedReply(200, "whole"));
  call("createDownloader", {"2"});
  call("download", {"2", server.url("/whole"), "wgt://saved/whole.bin", "0"});
  // The stalled download sends no ending, so the end seen here belongs to the second one.
  eventsUntilEnd();
  record = info("/whole");
  ASSERT_TRUE(record);
  // Empty text rather than the full size marks a download with nothing left to resume.
  EXPECT_EQ(record->at("currentSize"), "");
}

}  // namespace
}  // namespace corvane
