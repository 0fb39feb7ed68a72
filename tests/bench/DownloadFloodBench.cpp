// The engine program while a page creates 1,000 downloads at once against
// a local server: the longest gap between answers to the page's liveness
// ping (a zodDevice.getInfo every 10 ms through the bridge; goal: under
// 250 ms), the time until every download has ended, and how many times
// the settings file was written meanwhile (counted by inotify as the
// renames that put a new file in place). Needs a display. Prints figures;
// asserts nothing.
#include <gio/gio.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using corvane::testing::ScriptedHttpServer;
using corvane::testing::ScriptedReply;

// Written into the page script as N as well, so the page's loop and its test for the end use the
// same number.
constexpr int kDownloads = 1000;

// Writes a one-page widget whose script does the measuring. Each `cbGetInfo` schedules the next
// `getInfo` 10 ms later, so one ping is under way at a time. The pings start 500 ms before the
// downloads, so `last` is normally set when `began` is, and the gap across the creating loop
// counts too: answers at 490 and 720 ms with the loop starting at 500 give a gap of 230 ms. The
// report is logged from a ping answer once `ended` reaches N, which brings the final gap into
// `longest`. `url` lands inside a single-quoted script string and must hold no quote.
void writeWidget(const fs::path& dir, const std::string& url) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml")
      << "<widget appId=\"20002020\" version=\"1.0\"><content src=\"index.html\"/></widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><body><script>window.zodOnload = function () {"
         "  var N = "
      << kDownloads << ", url = '" << url
      << "', last = 0, longest = 0, pings = 0, ended = 0, failed = 0, began = 0, loop = 0;"
         "  zodDevice.cbGetInfo = function () {"
         "    var now = performance.now();"
         "    if (began && last) longest = Math.max(longest, now - last);"
         "    last = now; pings++;"
         "    if (ended < N) { setTimeout(function () { zodDevice.getInfo('0'); }, 10); return; }"
         "    console.log('bench: ' + N + ' downloads, ' + failed + ' failed, all ended after ' +"
         "                Math.round(now - began) + ' ms; longest gap between ping answers ' +"
         "                Math.round(longest) + ' ms over ' + pings + ' pings; the page\\'s own "
         "loop ' +"
         "                'of 2 commands each took ' + Math.round(loop) + ' ms');"
         "  };"
         "  zodDownloaderMgr.onStatus = function (opId, size, percent, status) {"
         "    if (status === 1 || status === 2) { ended++; failed += status === 2 ? 1 : 0; }"
         "  };"
         "  zodDevice.getInfo('0');"
         "  setTimeout(function () {"
         "    began = performance.now();"
         "    for (var i = 1; i <= N; i++) {"
         "      zodDownloaderMgr.createDownloader('' + i);"
         "      zodDownloaderMgr.download('' + i, url + '?' + i, 'wgt://d/' + i + '.bin', '0');"
         "    }"
         "    loop = performance.now() - began;"
         "  }, 500);"
         "};</script></body></html>";
}

}  // namespace

int main() {
  corvane::testing::TempDir folder;
  ScriptedHttpServer server;
  server.serve("/file", ScriptedReply(200, std::string(32 * 1024, 'd')));
  const fs::path widget = folder / "widget";
  const fs::path home = folder / "home";
  writeWidget(widget, server.url("/file"));
  // The folder has to exist before the watch is added, because inotify can only watch a path that
  // is there.
  fs::create_directories(home / "Library");

  // Non-blocking, so a quiet folder does not hold the counter thread inside `read` and it can
  // notice that `watching` has turned false.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  inotify_add_watch(watch, (home / "Library").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  std::atomic<bool> watching{true};
  std::atomic<int> writes{0};
  std::thread counter([&] {
    alignas(inotify_event) char buffer[4096];
    while (watching) {
      const ssize_t got = read(watch, buffer, sizeof buffer);
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // One read can return several events of different lengths, so each step adds the header and
      // the name's padded length. For settings.json that is 16 + 16 = 32 bytes.
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Close events arrive through the same watch but are passed over here; a rename into place
        // adds one.
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
            std::strcmp(event->name, "settings.json") == 0) {
          ++writes;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_setenv(launcher, "CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE, TRUE);
  // The messages go to a file, which keeps them out of the piped output and leaves them readable
  // if no report comes.
  g_subprocess_launcher_set_stderr_file_path(launcher, (folder / "stderr.txt").c_str());
  GError* error = nullptr;
  GSubprocess* engine =
      g_subprocess_launcher_spawn(launcher, &error, CORVANE_ENGINE_BINARY, "run", widget.c_str(),
                                  "--home", home.c_str(), "--quit-after", "300", nullptr);
  g_object_unref(launcher);
  if (engine == nullptr) {
    std::fprintf(stderr, "could not start the engine: %s\n", error->message);
    return 1;
  }
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(engine));
  std::string report;
  // Blocks until a line arrives and ends without a report when the engine closes its output. Each
  // line is allocated by GLib and is freed once copied.
  while (char* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr)) {
    const std::string text = line;
    g_free(line);
    if (text.starts_with("bench: ")) {
      // Drops the 7 characters of the "bench: " prefix.
      report = text.substr(7);
      break;
    }
  }
  // Read before the signal is sent, so that writes made while shutting down show up only in the
  // final total.
  const int writesDuringRun = writes.load();
  g_subprocess_send_signal(engine, SIGTERM);
  g_subprocess_wait(engine, nullptr, nullptr);
  g_object_unref(out);
  g_object_unref(engine);
  // The flag must fall before the join or the thread would never end, and the descriptor is closed
  // only after the join because the thread reads from it.
  watching = false;
  counter.join();
  close(watch);

  if (report.empty()) {
    std::printf("the page did not report; the engine's messages:\n");
    std::ifstream err(folder / "stderr.txt");
    std::printf("%s\n", std::string(std::istreambuf_iterator<char>(err), {}).c_str());
    return 1;
  }
  std::printf("%s (goal: longest gap under 250 ms)\n", report.c_str());
  std::printf("settings-file writes while the page ran: %d (at exit: %d in all)\n", writesDuringRun,
              writes.load());
  return 0;
}
