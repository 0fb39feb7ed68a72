// The engine program under pages that push it hard: killed mid-download,
// told to end while a page floods it with work.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvane::testing::HttpExchange;
using corvane::testing::ScriptedHttpServer;
using corvane::testing::ScriptedReply;
using namespace std::chrono_literals;

void writeWidget(const fs::path& dir, const std::string& script) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<widget appId=\"20002010\" version=\"1.0.0\"><name>Limits</name>"
         "<content src=\"index.html\"/></widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script>"
         "window.zodOnload = function () {"
      << script << "};</script></body></html>";
}

// The settings file as another process reads it now, key by key; empty
// when it is missing or unreadable.
std::map<std::string, std::string> settingsOf(const fs::path& home) {
  std::ifstream in(home / "Library" / "settings.json");
  const auto parsed = nlohmann::json::parse(in, nullptr, false);
  std::map<std::string, std::string> values;
  if (parsed.is_object()) {
    values = parsed.get<std::map<std::string, std::string>>();
  }
  return values;
}

// Polls `done` every 50 ms until it holds or `limit` passes.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first file named `name` under `folder`, if any.
std::optional<fs::path> findFile(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == name && it->is_regular_file()) {
      return it->path();
    }
  }
  return std::nullopt;
}

class EngineLimitsE2eTest : public ::testing::Test {
 protected:
  std::vector<std::string> runArgs(const std::string& quitAfter) const {
    // Not headless: the test's own display, so that the process signalled
    // is the engine itself.
    return {"run", widget.string(), "--home", home.string(), "--quit-after", quitAfter};
  }

  corvane::testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  ScriptedHttpServer server;
};

// A kill -9 in the middle of a download leaves a record of the bytes
// received (written within about a second of their arrival), and the next
// start resumes from the bytes on disk to the whole file.
TEST_F(EngineLimitsE2eTest, AnEngineKilledMidDownloadResumesFromTheBytesOnDisk) {
  std::string whole(6 * 1024 * 1024 + 321, '\0');
  for (size_t i = 0; i < whole.size(); ++i) {
    whole[i] = static_cast<char>((i * 2654435761u) >> 11);
  }
  std::atomic<int> requests{0};
  server.on("/big.bin", [&](const HttpExchange&) {
    ScriptedReply reply(200, whole);
    reply.honourRanges = true;
    if (requests++ == 0) {
      // A slow link: the first run is killed long before the end.
      reply.pauseBetweenBlocks = 60ms;
    }
    return reply;
  });
  writeWidget(widget, "var url = '" + server.url("/big.bin") +
                          "';"
                          "zodDownloaderMgr.onStatus = function (opId, size, percent, status) {"
                          "  if (status === 1) console.log('limits-e2e done ' + size);"
                          "  if (status === 2) console.log('limits-e2e failed');"
                          "};"
                          "zodDownloaderMgr.cbGetInfo = function (opId, type, json) {"
                          "  console.log('limits-e2e record ' +"
                          "              (json === '' ? 'none' : JSON.parse(json).currentSize));"
                          "  zodDownloaderMgr.createDownloader('1');"
                          "  zodDownloaderMgr.download('1', url, 'wgt://files/big.bin', '1');"
                          "};"
                          "zodDownloaderMgr.getInfo(url);");

  std::string failure;
  GSubprocess* first = startEngine(runArgs("120"), SessionBus::Inherited, failure);
  ASSERT_NE(first, nullptr) << failure;
  const auto recorded = [&]() -> long long {
    for (const auto& [key, value] : settingsOf(home)) {
      if (key.ends_with("/big.bin_currentSize") && !value.empty()) {
        return std::stoll(value);
      }
    }
    return 0;
  };
  const bool progressOnDisk = waitFor([&] { return recorded() > 256 * 1024; }, 90s);
  g_subprocess_send_signal(first, SIGKILL);
  const EngineRun killed = waitForEngine(first, 30);
  ASSERT_TRUE(progressOnDisk) << "no progress reached the settings file\n" << describe(killed);
  EXPECT_EQ(killed.out.find("limits-e2e done"), std::string::npos) << describe(killed);
  const long long kept = recorded();
  ASSERT_GT(kept, 0);

  const EngineRun second = runEngine(runArgs("20"), 120);
  ASSERT_TRUE(second.finished) << describe(second);
  EXPECT_NE(second.out.find("limits-e2e record " + std::to_string(kept)), std::string::npos)
      << describe(second);
  EXPECT_NE(second.out.find("limits-e2e done " + std::to_string(whole.size())), std::string::npos)
      << describe(second);
  const auto saved = findFile(home / "Documents", "big.bin");
  ASSERT_TRUE(saved) << describe(second);
  EXPECT_TRUE(contentsOf(*saved) == whole);
  // The second request asked only for what the disk did not hold yet.
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_TRUE(seen[1].headers.count("range")) << "the download started over";
  const std::string range = seen[1].headers.at("range");
  ASSERT_TRUE(range.starts_with("bytes=")) << range;
  EXPECT_GE(std::stoll(range.substr(6)), kept);
  EXPECT_EQ(seen[1].bodyBytesSent,
            static_cast<std::int64_t>(whole.size()) - std::stoll(range.substr(6)));
}

// SIGTERM ends the engine at once while a page keeps it busy with 2,000
// downloads and 2,000 windows; the settings written up to then stay whole.
TEST_F(EngineLimitsE2eTest, SigtermEndsAFloodedEngineAtOnce) {
  ScriptedReply stalled(200, std::string(100000, 'x'));
  stalled.stallAfter = 1000;
  server.serve("/f", stalled);
  writeWidget(widget,
              "for (var i = 1; i <= 2000; i++) {"
              "  zodDownloaderMgr.createDownloader('' + i);"
              "  zodDownloaderMgr.download('' + i, '" +
                  server.url("/f") +
                  "?' + i, 'wgt://f/' + i + '.bin', '0');"
                  "  zodWindow.open('w' + i, '0', '');"
                  "}"
                  "console.log('limits-e2e flooding');");
  std::string failure;
  GSubprocess* engine = startEngine(runArgs("300"), SessionBus::Inherited, failure);
  ASSERT_NE(engine, nullptr) << failure;
  // Busy: the page's commands are being taken and their records written.
  const auto records = [&] {
    size_t count = 0;
    for (const auto& entry : settingsOf(home)) {
      count += entry.first.ends_with("_savePath") ? 1 : 0;
    }
    return count;
  };
  const bool busy = waitFor([&] { return records() >= 50; }, 120s);
  const auto signalled = Clock::now();
  g_subprocess_send_signal(engine, SIGTERM);
  // The engine's own end, not that of WebKit's helper processes, which keep
  // the output pipes open a little longer.
  std::optional<Clock::time_point> ended;
  g_subprocess_wait_async(
      engine, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        *static_cast<std::optional<Clock::time_point>*>(data) = Clock::now();
      },
      &ended);
  while (!ended && Clock::now() - signalled < 60s) {
    g_main_context_iteration(g_main_context_default(), TRUE);
  }
  const EngineRun run = waitForEngine(engine, 120);
  ASSERT_TRUE(ended) << describe(run);
  const double seconds = std::chrono::duration<double>(*ended - signalled).count();
  ASSERT_TRUE(busy) << describe(run);
  ASSERT_TRUE(run.finished) << describe(run);
  std::printf("SIGTERM to exit under a flood: %.2f s\n", seconds);
  // The engine's own limit is one second; the margin is for a busy machine.
  EXPECT_LT(seconds, 4.0) << describe(run);
  EXPECT_GE(records(), 50u) << "the settings file is whole and holds the records";
}

}  // namespace
}  // namespace corvane::e2e
