// The engine's HTTP client against curl's own tool, over loopback, side by
// side in one run:
// - a 500 MB download to a file against `curl -o` (goal: at most 1.1x its
//   time), with the engine's resident memory during the download (it must
//   not grow with the body: the body goes to the file, not to memory);
// - 100 small GETs started at once against `curl --parallel`.
// The server runs in a child process, so its memory and its work on the
// processor's time are not the engine's.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "net/CurlHttpClient.h"
#include "support/GlibLoop.h"
#include "support/ScriptedHttpServer.h"

// Times the same transfers through one long-lived client inside this process and through a freshly
// spawned curl, then compares medians. main forks the server first, before the client exists,
// learns its port over one pipe and later ends it by closing another. The engine's transfers
// report through callbacks while the GLib loop runs, whereas curl is simply waited for. A time of
// -1 stands for a failed run.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvane::testing::ScriptedHttpServer;
using corvane::testing::ScriptedReply;

constexpr std::size_t kBigSize = 500u * 1024 * 1024;
constexpr int kSmallCount = 100;
constexpr int kRounds = 3;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory of this process in KiB.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is 6 characters long; stol skips the blanks after it and stops at the unit, so a
    // line with 12345 kB gives 12345. Without such a line the result is 0.
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return 0;
}

// Starts the server in a child process; returns its port. The child ends
// when the parent closes `lifeline`.
int startServerProcess(pid_t& child, int& lifeline) {
  int portPipe[2];
  int lifePipe[2];
  if (pipe(portPipe) != 0 || pipe(lifePipe) != 0)
    std::exit(1);
  child = fork();
  if (child == 0) {
    close(portPipe[0]);
    // The child must give up its own copy of the write end, or its read below would never see end
    // of file when the parent closes lifeline.
    close(lifePipe[1]);
    auto big = std::make_shared<std::string>(kBigSize, '\0');
    // Marks the start of each 4096-byte block with the low byte of its number: block 1 gets 1, and
    // so does block 257.
    for (std::size_t i = 0; i < big->size(); i += 4096)
      (*big)[i] = static_cast<char>(i >> 12);
    ScriptedHttpServer server;
    ScriptedReply bigReply;
    bigReply.sharedBody = big;
    server.serve("/big.bin", bigReply);
    server.serve("/small", ScriptedReply(200, std::string(2048, 's')));
    const int port = std::stoi(server.url("").substr(std::string("http://127.0.0.1:").size()));
    if (write(portPipe[1], &port, sizeof port) != sizeof port)
      _exit(1);
    char ignored;
    while (read(lifePipe[0], &ignored, 1) > 0) {
    }
    server.stop();
    // _exit skips the exit handlers and the stdio buffers that fork copied from the parent.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the read below return 0
  // instead of blocking forever.
  close(portPipe[1]);
  close(lifePipe[0]);
  lifeline = lifePipe[1];
  int port = 0;
  if (read(portPipe[0], &port, sizeof port) != sizeof port)
    std::exit(1);
  close(portPipe[0]);
  return port;
}

double runCurl(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("curl"));
  for (const auto& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The clock includes starting the process, while the engine's client already exists when its own
  // clock starts.
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal and a nonzero exit status both count as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secondsSince(start) : -1;
}

struct EngineDownload {
  double seconds = -1;
  long peakGrowthKiB = 0;
};

EngineDownload engineDownload(corvane::net::HttpClient& client, const std::string& url,
                              const fs::path& file) {
  fs::remove(file);
  const long before = residentKiB();
  long peak = before;
  // This timer sits on the default main context and fires only while that loop runs. It holds the
  // address of a local variable, so it must be removed before the function returns.
  const guint sampler = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        long* high = static_cast<long*>(data);
        *high = std::max(*high, residentKiB());
        return G_SOURCE_CONTINUE;
      },
      &peak);
  corvane::net::HttpRequest request;
  request.url = url;
  request.file = corvane::net::FileTarget{file.string(), corvane::net::ResumeMode::StartOver};
  bool ok = false;
  bool done = false;
  corvane::net::HttpEvents events;
  events.onDone = [&](const corvane::net::HttpOutcome& outcome) {
    ok = outcome.succeeded;
    done = true;
  };
  const auto start = Clock::now();
  auto transfer = client.start(std::move(request), std::move(events));
  corvane::testing::runGlibUntil([&] { return done; }, std::chrono::minutes(5));
  const double seconds = secondsSince(start);
  g_source_remove(sampler);
  // One more reading, for growth since the last tick.
  peak = std::max(peak, residentKiB());
  EngineDownload result;
  // Success alone is not enough: the file must hold exactly 524288000 bytes. The size is asked for
  // only after success, since file_size throws when the file is missing.
  result.seconds = ok && fs::file_size(file) == kBigSize ? seconds : -1;
  result.peakGrowthKiB = peak - before;
  return result;
}

double engineParallelGets(corvane::net::HttpClient& client, const std::string& base) {
  int finished = 0;
  int failed = 0;
  std::vector<std::unique_ptr<corvane::net::HttpTransfer>> transfers;
  const auto start = Clock::now();
  for (int i = 0; i < kSmallCount; ++i) {
    corvane::net::HttpRequest request;
    request.url = base + "/small?i=" + std::to_string(i);
    corvane::net::HttpEvents events;
    events.onBody = [](std::string_view) {};
    events.onDone = [&](const corvane::net::HttpOutcome& outcome) {
      // Failures count as finished too, so a broken request does not keep the wait going until its
      // one-minute limit.
      ++finished;
      if (!outcome.succeeded)
        ++failed;
    };
    transfers.push_back(client.start(std::move(request), std::move(events)));
  }
  corvane::testing::runGlibUntil([&] { return finished == kSmallCount; }, std::chrono::minutes(1));
  const double seconds = secondsSince(start);
  return finished == kSmallCount && failed == 0 ? seconds : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value. With three rounds a single -1 sorts to the front and the median is
  // still a real time, as in -1, 1.2, 1.3 giving 1.2; two failures make it -1.
  return values[values.size() / 2];
}

}  // namespace

int main() {
  pid_t child = 0;
  int lifeline = -1;
  const int port = startServerProcess(child, lifeline);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const fs::path folder =
      fs::temp_directory_path() / ("corvane-net-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  corvane::net::CurlHttpClient client;
  std::vector<double> engineTimes, curlTimes;
  long peakGrowth = 0;
  for (int round = 0; round < kRounds; ++round) {
    const EngineDownload engine = engineDownload(client, base + "/big.bin", folder / "engine.bin");
    engineTimes.push_back(engine.seconds);
    // Memory is kept as the worst round, not as a median.
    peakGrowth = std::max(peakGrowth, engine.peakGrowthKiB);
    curlTimes.push_back(runCurl({"-s", "-o", (folder / "curl.bin").string(), base + "/big.bin"}));
    fs::remove(folder / "engine.bin");
    fs::remove(folder / "curl.bin");
  }
  std::vector<double> engineGets, curlGets;
  // --parallel-max is set to the full count so that curl queues none of the requests, and
  // --parallel-immediate makes it open connections at once instead of waiting to share one.
  std::vector<std::string> curlArguments = {"-s",
                                            "--no-progress-meter",
                                            "--parallel",
                                            "--parallel-immediate",
                                            "--parallel-max",
                                            std::to_string(kSmallCount)};
  for (int i = 0; i < kSmallCount; ++i) {
    // curl pairs each -o with one URL, so every request needs its own.
    curlArguments.push_back("-o");
    curlArguments.push_back("/dev/null");
    curlArguments.push_back(base + "/small?i=" + std::to_string(i));
  }
  for (int round = 0; round < kRounds; ++round) {
    engineGets.push_back(engineParallelGets(client, base));
    curlGets.push_back(runCurl(curlArguments));
  }

  const double engineBig = median(engineTimes);
  const double curlBig = median(curlTimes);
  std::printf("500 MB download to a file over loopback (median of %d):\n", kRounds);
  std::printf("  engine %.3f s   curl -o %.3f s   ratio %.2f (goal <= 1.10)\n", engineBig, curlBig,
              engineBig / curlBig);
  std::printf("  engine resident memory growth during the download: %.1f MiB (body %zu MiB)\n",
              static_cast<double>(peakGrowth) / 1024.0, kBigSize / (1024 * 1024));
  std::printf("%d small GETs started at once (median of %d):\n", kSmallCount, kRounds);
  std::printf("  engine %.3f s   curl --parallel %.3f s   ratio %.2f\n", median(engineGets),
              median(curlGets), median(engineGets) / median(curlGets));

  std::fflush(stdout);
  // Closing comes first: the child leaves its read loop only when the pipe ends, so waiting for it
  // before that would never return.
  close(lifeline);
  waitpid(child, nullptr, 0);
  fs::remove_all(folder);
  const bool failed = engineBig < 0 || curlBig < 0 || median(engineGets) < 0;
  if (failed)
    std::printf("a transfer failed (negative figures above)\n");
  return failed ? 1 : 0;
}
