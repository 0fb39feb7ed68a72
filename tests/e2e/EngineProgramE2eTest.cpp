// The engine program as a user starts it: a widget folder, a home folder, a
// headless run that quits by itself and leaves a screenshot.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLoadedLine = "engine-e2e: the widget page has loaded";
constexpr guint8 kBand[3] = {20, 40, 90};
constexpr int kBandHeight = 120;

struct EngineRun {
  bool finished = false;  // false: it had to be killed
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs the engine with `args` and waits for it, killing it after `limit`.
EngineRun runEngine(const std::vector<std::string>& args, int limitSeconds = 120) {
  std::vector<const char*> argv{CORVANE_ENGINE_BINARY};
  for (const auto& a : args) {
    argv.push_back(a.c_str());
  }
  argv.push_back(nullptr);

  EngineRun run;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_setenv(launcher, "CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE, TRUE);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (!process) {
    run.err = std::string("could not start the engine: ") + error->message;
    g_error_free(error);
    return run;
  }

  struct Outcome {
    bool done = false;
    char* out = nullptr;
    char* err = nullptr;
  } outcome;
  g_subprocess_communicate_utf8_async(
      process, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* o = static_cast<Outcome*>(data);
        g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &o->out, &o->err,
                                             nullptr);
        o->done = true;
      },
      &outcome);
  GMainContext* context = g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(1000000) * limitSeconds;
  bool killed = false;
  while (!outcome.done) {
    if (!killed && g_get_monotonic_time() > deadline) {
      // Closing the pipes needs the process gone; what it wrote is kept.
      g_subprocess_force_exit(process);
      killed = true;
    }
    GSource* tick = g_timeout_source_new(100);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  g_subprocess_wait(process, nullptr, nullptr);
  run.finished = !killed;
  if (g_subprocess_get_if_exited(process)) {
    run.exitStatus = g_subprocess_get_exit_status(process);
  }
  run.out = outcome.out ? outcome.out : "";
  run.err = outcome.err ? outcome.err : "";
  g_free(outcome.out);
  g_free(outcome.err);
  g_object_unref(process);
  return run;
}

std::string describe(const EngineRun& run) {
  return "status " + std::to_string(run.exitStatus) + (run.finished ? "" : " (killed)") +
         "\n--- stdout ---\n" + run.out + "\n--- stderr ---\n" + run.err;
}

// A widget whose page logs one known line when the engine calls it and
// shows a dark band at the top over a white page.
// A widget folder with its config.xml; the start page is "index.html".
void writeWidgetConfig(const fs::path& dir, const std::string& appId) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\""
                                    << appId
                                    << "\" version=\"1.0.0\">\n"
                                       "  <name>Engine e2e</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "</widget>\n";
}

void writeWidget(const fs::path& dir) {
  writeWidgetConfig(dir, "20002002");
  std::ofstream(dir / "index.html") << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                                       "<body style='margin:0;background:rgb(255,255,255)'>"
                                       "<div style='height:"
                                    << kBandHeight << "px;background:rgb(" << int(kBand[0]) << ","
                                    << int(kBand[1]) << "," << int(kBand[2])
                                    << ")'></div>"
                                       "<script>window.zodOnload = function () { console.log('"
                                    << kLoadedLine << "'); };</script></body></html>";
}

// The colour at (x, y) of a PNG file, or nothing when it cannot be read.
std::optional<std::vector<int>> pixelOf(const fs::path& png, int x, int y) {
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), nullptr);
  if (!texture) {
    return std::nullopt;
  }
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  std::optional<std::vector<int>> colour;
  if (x < width && y < height) {
    std::vector<guint8> pixels(static_cast<size_t>(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<size_t>(width) * 4);
    // Native-endian ARGB32: B, G, R, A in memory here.
    const guint8* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    colour = std::vector<int>{p[2], p[1], p[0]};
  }
  g_object_unref(texture);
  return colour;
}

ino_t inodeOf(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

class EngineProgramE2eTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
};

TEST_F(EngineProgramE2eTest, AWidgetRunsHeadlessLogsAndLeavesAScreenshot) {
  writeWidget(widget);
  const fs::path shot = folder / "shot.png";
  const EngineRun first = runEngine({"run", widget.string(), "--home", home.string(), "--headless",
                                     "--quit-after", "6", "--screenshot", shot.string()});
  ASSERT_TRUE(first.finished) << describe(first);
  EXPECT_EQ(first.exitStatus, 0) << describe(first);
  EXPECT_NE(first.out.find(kLoadedLine), std::string::npos) << describe(first);

  const std::vector<int> band{kBand[0], kBand[1], kBand[2]};
  const std::vector<int> white{255, 255, 255};
  ASSERT_TRUE(fs::exists(shot)) << describe(first);
  EXPECT_EQ(pixelOf(shot, 10, 10), band);
  EXPECT_EQ(pixelOf(shot, 100, kBandHeight / 2), band);
  EXPECT_EQ(pixelOf(shot, 100, kBandHeight + 40), white) << "the page under the band";

  // The second run finds the widget registry of the first and keeps it.
  const fs::path registry = home / "Documents" / "corvaneDB";
  ASSERT_TRUE(fs::is_regular_file(registry));
  const ino_t before = inodeOf(registry);
  const EngineRun second = runEngine(
      {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "6"});
  ASSERT_TRUE(second.finished) << describe(second);
  EXPECT_EQ(second.exitStatus, 0) << describe(second);
  EXPECT_NE(second.out.find(kLoadedLine), std::string::npos) << describe(second);
  EXPECT_EQ(inodeOf(registry), before) << "the registry was made anew";
}

TEST_F(EngineProgramE2eTest, BadFoldersAreRefusedWithAMessage) {
  fs::create_directories(folder / "empty");
  writeWidget(widget);
  std::ofstream(folder / "plain-file") << "not a folder";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string mentions;
  };
  const std::vector<Case> cases = {
      {"missing widget folder",
       {"run", (folder / "nowhere").string(), "--home", home.string(), "--headless"},
       (folder / "nowhere").string()},
      {"folder without config.xml",
       {"run", (folder / "empty").string(), "--home", home.string(), "--headless"},
       "config.xml"},
      {"a file as the home folder",
       {"run", widget.string(), "--home", (folder / "plain-file").string(), "--headless"},
       (folder / "plain-file").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Should a bad case start anyway, it ends on its own.
    args.insert(args.end(), {"--quit-after", "3"});
    const EngineRun run = runEngine(args, 60);
    ASSERT_TRUE(run.finished) << describe(run);
    EXPECT_NE(run.exitStatus, 0) << describe(run);
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << describe(run);
  }
}

// A page whose termination handler never returns cannot hold the engine's
// exit: the engine waits a bounded time for the page and ends anyway.
TEST_F(EngineProgramE2eTest, APageLoopingInItsTerminationHandlerDoesNotHoldTheExit) {
  writeWidgetConfig(widget, "20002003");
  std::ofstream(widget / "index.html")
      << "<!DOCTYPE html><html><body><script>window.zodOnload = function () {"
         "  window.zodWidget = window.zodWidget || {};"
         "  zodWidget.onTerminate = function () { while (true) {} };"
         "  console.log('"
      << kLoadedLine << "'); };</script></body></html>";
  // Long enough for the page to load on a busy machine before the engine
  // is told to end.
  constexpr int kQuitAfter = 6;
  const auto start = std::chrono::steady_clock::now();
  const EngineRun run = runEngine({"run", widget.string(), "--home", home.string(), "--headless",
                                   "--quit-after", std::to_string(kQuitAfter)},
                                  90);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(run.finished) << describe(run);
  EXPECT_EQ(run.exitStatus, 0) << describe(run);
  ASSERT_NE(run.out.find(kLoadedLine), std::string::npos) << describe(run);
  // Start-up, the run, the bounded wait for the page and the way out, with
  // a wide margin for a busy machine; a page that held the exit would be
  // killed at the limit of 90 seconds.
  EXPECT_LT(seconds, kQuitAfter + 25.0) << describe(run);
}

}  // namespace
}  // namespace corvane::e2e
