// Launch time: from starting the engine program on a widget until the start
// page's zodOnload runs, side by side with a bare GTK and WebKit program
// (bare_launch) started on the same page until its load event. Alternating
// rounds after one warm-up of each, medians. Needs a display. Prints
// figures; asserts nothing.
#include <gio/gio.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// A page of ordinary weight: a heading, some text, a style and a script.
void writeWidget(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml")
      << "<widget appId=\"30003030\" version=\"1.0\"><content src=\"index.html\"/></widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'><title>launch</title>"
         "<style>body{font-family:sans-serif;background:#247;color:#fff}</style></head>"
         "<body><h1>Launch</h1><p>A start page of ordinary weight.</p>"
         "<script>window.zodOnload = function () { console.log('bench: loaded'); };</script>"
         "</body></html>";
}

// Starts `argv`, waits for a line equal to `ready` on its output, stops it.
// The milliseconds until the line, or a negative value when it never came.
double timeUntilLine(const std::vector<std::string>& argv, const std::string& ready,
                     const fs::path& errors) {
  std::vector<const char*> args;
  for (const std::string& a : argv) {
    args.push_back(a.c_str());
  }
  args.push_back(nullptr);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_setenv(launcher, "CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE, TRUE);
  g_subprocess_launcher_set_stderr_file_path(launcher, errors.c_str());
  const auto start = Clock::now();
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
  g_object_unref(launcher);
  if (process == nullptr) {
    std::fprintf(stderr, "could not start %s: %s\n", argv.front().c_str(), error->message);
    g_error_free(error);
    return -1;
  }
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process));
  double took = -1;
  while (char* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr)) {
    const bool found = ready == line;
    g_free(line);
    if (found) {
      took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  g_subprocess_send_signal(process, SIGTERM);
  g_subprocess_wait(process, nullptr, nullptr);
  g_object_unref(out);
  g_object_unref(process);
  return took;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main() {
  corvane::testing::TempDir folder;
  const fs::path widget = folder / "widget";
  const fs::path home = folder / "home";
  writeWidget(widget);
  fs::create_directories(home);
  const fs::path errors = folder / "stderr.txt";
  const std::vector<std::string> engine = {CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                           home.string()};
  const std::vector<std::string> bare = {CORVANE_BARE_LAUNCH_BINARY,
                                         "file://" + (widget / "index.html").string()};

  // The first run of each fills the caches both read from (fonts, the
  // binaries, the widget's home).
  timeUntilLine(engine, "bench: loaded", errors);
  timeUntilLine(bare, "loaded", errors);
  std::vector<double> engineMs;
  std::vector<double> bareMs;
  for (int round = 0; round < kRounds; ++round) {
    engineMs.push_back(timeUntilLine(engine, "bench: loaded", errors));
    bareMs.push_back(timeUntilLine(bare, "loaded", errors));
  }
  if (std::ranges::any_of(engineMs, [](double v) { return v < 0; })) {
    std::printf("the engine's start page did not report; its messages:\n");
    std::ifstream err(errors);
    std::printf("%s\n", std::string(std::istreambuf_iterator<char>(err), {}).c_str());
    return 1;
  }
  const double engineMedian = median(engineMs);
  const double bareMedian = median(bareMs);
  std::printf(
      "launch -> start page's zodOnload, medians of %d: engine %.0f ms, bare WebKitGTK "
      "program to its load event %.0f ms; ratio %.2f (goal <= 1.00)\n",
      kRounds, engineMedian, bareMedian, bareMedian > 0 ? engineMedian / bareMedian : 0.0);
  return 0;
}
