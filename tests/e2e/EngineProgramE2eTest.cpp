// The engine program as a user starts it: a widget folder, a home folder, a
// headless run that quits by itself and leaves a screenshot.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineProcess.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLoadedLine = "engine-e2e: the widget page has loaded";
constexpr guint8 kBand[3] = {20, 40, 90};
constexpr int kBandHeight = 120;

// Whether some process holds the lock of the file (tried without waiting).
bool lockIsHeld(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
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

void writeWidget(const fs::path& dir, const std::string& moreBody = "") {
  writeWidgetConfig(dir, "20002002");
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;background:rgb(255,255,255)'>"
         "<div style='height:"
      << kBandHeight << "px;background:rgb(" << int(kBand[0]) << "," << int(kBand[1]) << ","
      << int(kBand[2]) << ")'></div>" << moreBody
      << "<script>window.zodOnload = function () { console.log('" << kLoadedLine
      << "'); };</script></body></html>";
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

// Whether every pixel of a PNG file has the same colour; absent when the
// file cannot be read.
std::optional<bool> isUniform(const fs::path& png) {
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), nullptr);
  if (!texture) {
    return std::nullopt;
  }
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  std::vector<guint32> pixels(static_cast<size_t>(width) * height);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()),
                       static_cast<size_t>(width) * 4);
  g_object_unref(texture);
  return std::ranges::all_of(pixels, [&](guint32 p) { return p == pixels.front(); });
}

// Keeps every core busy while it lives.
class CpuHog {
 public:
  CpuHog() {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          spin = spin + 1;
        }
      });
    }
  }
  ~CpuHog() {
    stop_ = true;
    for (auto& thread : threads_) {
      thread.join();
    }
  }
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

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
  // A settings write cut short by a killed engine.
  const fs::path leftover = home / "Library" / "settings.json.tmp-Ab12Cd";
  fs::create_directories(leftover.parent_path());
  std::ofstream(leftover) << "{\"half";
  const fs::path shot = folder / "shot.png";
  const EngineRun first = runEngine({"run", widget.string(), "--home", home.string(), "--headless",
                                     "--quit-after", "6", "--screenshot", shot.string()});
  ASSERT_TRUE(first.finished) << describe(first);
  EXPECT_EQ(first.exitStatus, 0) << describe(first);
  EXPECT_NE(first.out.find(kLoadedLine), std::string::npos) << describe(first);
  EXPECT_FALSE(fs::exists(leftover)) << "left over from an interrupted write";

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

// The picture is taken once the page has been painted in the window, even
// when the machine is busy: never the blank window of a page still drawing.
TEST_F(EngineProgramE2eTest, ScreenshotsShowThePageUnderLoad) {
  // Faint blurred dots under the band: the page takes a while to paint
  // itself once it is shown, as a busy machine makes any page do.
  writeWidget(widget,
              "<script>for (let i = 0; i < 400; i++) { const d = document.createElement('div');"
              "d.style.cssText = 'position:absolute;width:40px;height:40px;opacity:0.02;"
              "filter:blur(8px);box-shadow:0 0 30px black;border-radius:50%;left:' + (i % 280) +"
              "'px;top:' + (140 + i % 300) + 'px'; document.body.appendChild(d); }</script>");
  CpuHog hog;
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path shot = folder / ("shot-" + std::to_string(run) + ".png");
    const EngineRun engine =
        runEngine({"run", widget.string(), "--home", home.string(), "--headless", "--quit-after",
                   "20", "--screenshot", shot.string()});
    ASSERT_TRUE(engine.finished) << describe(engine);
    EXPECT_EQ(engine.exitStatus, 0) << describe(engine);
    EXPECT_EQ(isUniform(shot), false) << describe(engine);
    EXPECT_EQ(pixelOf(shot, 100, kBandHeight / 2),
              (std::vector<int>{kBand[0], kBand[1], kBand[2]}));
  }
}

// The sample widget (a run without a widget folder) lays out a whole page
// of cards behind its dark header; its picture once came out blank every
// time, the page painted but its frame not yet in the window.
TEST_F(EngineProgramE2eTest, TheSampleWidgetsScreenshotShowsItsHeader) {
  const fs::path shot = folder / "sample.png";
  const EngineRun engine = runEngine({"run", "--home", home.string(), "--headless", "--quit-after",
                                      "12", "--screenshot", shot.string()});
  ASSERT_TRUE(engine.finished) << describe(engine);
  EXPECT_EQ(engine.exitStatus, 0) << describe(engine);
  EXPECT_EQ(pixelOf(shot, 10, 10), (std::vector<int>{35, 57, 93})) << describe(engine);
}

// Without a session bus nothing but the home's lock stands between two
// engines and one registry; with one, the second is refused all the same.
TEST_F(EngineProgramE2eTest, ASecondEngineOnTheSameHomeIsRefused) {
  writeWidget(widget);
  std::string failure;
  GSubprocess* running = startEngine(
      {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "15"},
      SessionBus::None, failure);
  ASSERT_NE(running, nullptr) << failure;
  const fs::path lock = home / "Library" / "engine.lock";
  const gint64 deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(60000000);
  while (!lockIsHeld(lock) && g_get_monotonic_time() < deadline) {
    g_usleep(50000);
  }
  EXPECT_TRUE(lockIsHeld(lock)) << "the first engine holds its home";

  for (const SessionBus bus : {SessionBus::None, SessionBus::Inherited}) {
    SCOPED_TRACE(bus == SessionBus::None ? "no session bus" : "the test's session bus");
    const EngineRun second = runEngine(
        {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "3"}, 60,
        bus);
    ASSERT_TRUE(second.finished) << describe(second);
    EXPECT_NE(second.exitStatus, 0) << describe(second);
    EXPECT_NE(second.err.find("another engine is already running"), std::string::npos)
        << describe(second);
    EXPECT_NE(second.err.find(home.string()), std::string::npos) << describe(second);
    EXPECT_EQ(second.out.find(kLoadedLine), std::string::npos) << describe(second);
  }

  const EngineRun first = waitForEngine(running);
  ASSERT_TRUE(first.finished) << describe(first);
  EXPECT_EQ(first.exitStatus, 0) << describe(first);
  EXPECT_NE(first.out.find(kLoadedLine), std::string::npos) << describe(first);
  EXPECT_FALSE(lockIsHeld(lock)) << "an engine that ended lets go of its home";
}

// A page on 127.0.0.1 that prints the cookies it sees, then sets one that
// lasts an hour.
class CookiePageServer {
 public:
  CookiePageServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(
        server_, "/",
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
          static const char kPage[] =
              "<!DOCTYPE html><html><body><script>"
              "console.log('engine-e2e cookies: [' + document.cookie + ']');"
              "document.cookie = 'kept=yes; max-age=3600; path=/';"
              "console.log('engine-e2e cookie set');"
              "</script></body></html>";
          soup_server_message_set_status(message, 200, nullptr);
          soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                           sizeof kPage - 1);
        },
        nullptr, nullptr);
    GError* error = nullptr;
    if (soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server_);
      if (uris != nullptr) {
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
      }
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
      g_error_free(error);
    }
  }
  ~CookiePageServer() { g_object_unref(server_); }
  CookiePageServer(const CookiePageServer&) = delete;
  CookiePageServer& operator=(const CookiePageServer&) = delete;

  int port() const { return port_; }

 private:
  SoupServer* server_;
  int port_ = 0;
};

// Cookies a page set with a lifetime are still there when the engine starts
// again with the same home.
TEST_F(EngineProgramE2eTest, CookiesWithALifetimeOutliveTheEngine) {
  CookiePageServer server;
  ASSERT_GT(server.port(), 0);
  fs::create_directories(widget);
  std::ofstream(widget / "config.xml")
      << "<widget appId=\"20002003\" version=\"1.0\"><content src=\"http://127.0.0.1:"
      << server.port() << "/index.html\"/></widget>\n";

  const std::vector<std::string> args{"run",        widget.string(), "--home", home.string(),
                                      "--headless", "--quit-after",  "6"};
  const EngineRun first = runEngine(args);
  ASSERT_TRUE(first.finished) << describe(first);
  EXPECT_NE(first.out.find("engine-e2e cookies: []"), std::string::npos) << describe(first);
  EXPECT_NE(first.out.find("engine-e2e cookie set"), std::string::npos) << describe(first);

  const EngineRun second = runEngine(args);
  ASSERT_TRUE(second.finished) << describe(second);
  EXPECT_NE(second.out.find("engine-e2e cookies: [kept=yes]"), std::string::npos)
      << describe(second);
}

TEST_F(EngineProgramE2eTest, AStartPageThatCannotLoadIsReportedAndFailsTheRun) {
  writeWidgetConfig(widget, "20002003");  // its index.html is missing
  const EngineRun run = runEngine(
      {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "12"}, 90);
  ASSERT_TRUE(run.finished) << describe(run);
  EXPECT_EQ(run.exitStatus, 1) << describe(run);
  std::error_code ec;
  EXPECT_NE(run.err.find("corvane: a page could not be loaded: " +
                         fs::weakly_canonical(widget, ec).string() + "/index.html"),
            std::string::npos)
      << describe(run);
  EXPECT_NE(run.err.find("corvane: the start page could not be loaded"), std::string::npos)
      << describe(run);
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

// A widget whose start page logs, from zodOnload, what the engine says the
// current widget is.
void writeIdentityWidget(const fs::path& dir, const std::string& appId, const std::string& name) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<widget appId=\"" << appId << "\" version=\"1.0.0\"><name>"
                                    << name << "</name><content src=\"index.html\"/></widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><body><script>window.zodOnload = function () {"
         "zodCorvane.cbGetCurrentWidgetInfo = function (o, t, v) {"
         "  console.log('identity-e2e ' + v); };"
         "zodCorvane.getCurrentWidgetInfo(); };</script></body></html>";
}

// The first line of `out` that begins with `start`; empty when none does.
std::string lineStarting(const std::string& out, const std::string& start) {
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size());
    if (out.compare(at, start.size(), start) == 0) {
      return out.substr(at, end - at);
    }
    at = end + 1;
  }
  return {};
}

// Without --home each main widget runs in a home of its own, named after its
// app id below XDG_DATA_HOME: two widgets of the same version never share
// folders or records, and neither becomes the other.
TEST_F(EngineProgramE2eTest, TwoWidgetsWithoutAHomeKeepTheirOwnFoldersAndRecords) {
  const fs::path data = folder / "data";
  const Environment environment{{"XDG_DATA_HOME", data.string()},
                                {"XDG_CACHE_HOME", (folder / "cache").string()}};
  struct Widget {
    std::string appId, name;
    fs::path dir;
  };
  const Widget widgets[] = {{"20002101", "First widget", folder / "first"},
                            {"20002102", "Second widget", folder / "second"}};
  const auto runAndCheck = [&](const Widget& w, std::vector<std::string> args) {
    const EngineRun run = runEngine(args, 120, SessionBus::Inherited, environment);
    ASSERT_TRUE(run.finished) << describe(run);
    EXPECT_EQ(run.exitStatus, 0) << describe(run);
    const std::string said = lineStarting(run.out, "identity-e2e ");
    EXPECT_NE(said.find("\"" + w.appId + "\""), std::string::npos) << describe(run);
    EXPECT_NE(said.find(w.name), std::string::npos) << describe(run);
    EXPECT_EQ(run.err.find("changed but its version"), std::string::npos) << describe(run);
  };
  for (const Widget& w : widgets) {
    writeIdentityWidget(w.dir, w.appId, w.name);
  }
  for (const Widget& w : widgets) {
    SCOPED_TRACE(w.name);
    runAndCheck(w, {"run", w.dir.string(), "--headless", "--quit-after", "15"});
    const fs::path own = data / w.appId;
    EXPECT_TRUE(fs::is_regular_file(own / "Documents" / "corvaneDB"));
    EXPECT_TRUE(fs::is_directory(own / "Documents" / "apps" / w.appId));
  }
  EXPECT_FALSE(fs::exists(data / "corvane")) << "a home shared by every widget";
  EXPECT_FALSE(fs::exists(data / widgets[0].appId / "Documents" / "apps" / widgets[1].appId));
  EXPECT_FALSE(fs::exists(data / widgets[1].appId / "Documents" / "apps" / widgets[0].appId));

  // A home named for both on purpose: the second widget is still itself,
  // not an edit of the first one's record.
  SCOPED_TRACE("a shared --home");
  runAndCheck(widgets[1], {"run", widgets[1].dir.string(), "--home",
                           (data / widgets[0].appId).string(), "--headless", "--quit-after", "15"});
}

// --quit-after ends with status 0 once the start page has loaded and its
// zodOnload was called, even on a busy machine where the splash may still
// be up when the time is over; a run that ends before then fails and says so.
TEST_F(EngineProgramE2eTest, QuitAfterSucceedsOnceTheStartPageRanItsOnloadUnderLoad) {
  writeWidget(widget);
  CpuHog hog;
  int loadedRuns = 0;
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const EngineRun engine = runEngine(
        {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "10"});
    ASSERT_TRUE(engine.finished) << describe(engine);
    if (engine.out.find(kLoadedLine) != std::string::npos) {
      ++loadedRuns;
      EXPECT_EQ(engine.exitStatus, 0) << describe(engine);
      EXPECT_EQ(engine.err.find("the start page"), std::string::npos) << describe(engine);
    } else if (engine.exitStatus != 0) {
      EXPECT_NE(engine.err.find("the start page was not shown before the engine ended"),
                std::string::npos)
          << describe(engine);
    }
  }
  ASSERT_GT(loadedRuns, 0) << "no run got as far as zodOnload; nothing was judged";
}

// Only the start page's own failure fails the run: a window it opens on a
// page that is missing is reported, with the author's own file names, and
// the run still succeeds.
TEST_F(EngineProgramE2eTest, ALaterWindowsMissingPageDoesNotFailTheRun) {
  writeWidgetConfig(widget, "20002004");
  std::ofstream(widget / "index.html")
      << "<!DOCTYPE html><html><body><script>window.zodOnload = function () {"
         "  console.log('"
      << kLoadedLine
      << "');"
         "  zodWindow.open('later', '0', 'missing.html', '0', '', '', '0', '0');"
         "  setTimeout(function () { notDefinedAnywhere(); }, 0);"
         "  setTimeout(function () {"
         "    zodWindow.open('next', '0', 'next.html', '0', '', '', '0', '0'); }, 1500);"
         "};</script></body></html>";
  // The next window may take the failed window's view, where the engine's
  // own script must not raise an error of its own.
  std::ofstream(widget / "next.html")
      << "<!DOCTYPE html><html><body><script>window.zodOnload = function () {"
         "  console.log('next window loaded'); };</script></body></html>";
  const EngineRun run = runEngine(
      {"run", widget.string(), "--home", home.string(), "--headless", "--quit-after", "15"});
  ASSERT_TRUE(run.finished) << describe(run);
  EXPECT_EQ(run.exitStatus, 0) << describe(run);
  ASSERT_NE(run.out.find(kLoadedLine), std::string::npos) << describe(run);
  std::error_code ec;
  const std::string author = fs::weakly_canonical(widget, ec).string();
  EXPECT_NE(run.err.find("corvane: a page could not be loaded: " + author + "/missing.html"),
            std::string::npos)
      << describe(run);
  EXPECT_NE(run.err.find("notDefinedAnywhere"), std::string::npos) << describe(run);
  EXPECT_NE(run.err.find("(" + author + "/index.html:1:"), std::string::npos) << describe(run);
  EXPECT_EQ(run.err.find("Corvane.app/widget"), std::string::npos) << describe(run);
  EXPECT_EQ(run.err.find("the start page could not be loaded"), std::string::npos) << describe(run);
  EXPECT_NE(run.out.find("next window loaded"), std::string::npos) << describe(run);
  EXPECT_EQ(run.err.find("Script error"), std::string::npos) << describe(run);
}

}  // namespace
}  // namespace corvane::e2e
