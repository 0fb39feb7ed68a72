// The app center in the engine program against ./corvane platform-server
// started here, driven by real pointer and key events: the server's widgets
// on the screen, one tap that logs in, installs and starts one, a long press
// that removes it, and the reports reaching the server, also those kept
// while the server was down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "RealInput.h"
#include "WindowPicture.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 20s;
constexpr auto kSplashTime = 3500ms;
constexpr const char* kReady = "appcenter-e2e: ready";
constexpr const char* kOffered = "40004004";
constexpr const char* kOfferedRunning = "appcenter-e2e: offered widget running";
// The tool bar's ball on a 320 x 480 screen.
constexpr int kBarX = 303;
constexpr int kBarY = 395;
// The first tile of each grid on the app-center screen.
constexpr int kFirstTileX = 50;
constexpr int kRecommendedY = 125;
constexpr int kMineY = 350;
// The server's login page: its name field.
constexpr int kLoginFieldY = 100;
// The removal question's "确定": the first button of a titled sheet at the
// bottom of the 480-point screen.
constexpr int kSheetConfirmY = 392;

// Gives the widget in argv[1] a red 57 x 57 icon and zips it into argv[2]
// with its folder at the top.
constexpr const char* kMakeArchive = R"PY(
import os, struct, sys, zipfile, zlib
src, out = sys.argv[1], sys.argv[2]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\x00' + b'\xd0\x20\x20' * 57 for _ in range(57))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 57, 57, 8, 2, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open(os.path.join(src, 'icon.png'), 'wb').write(png)
top = os.path.basename(src)
with zipfile.ZipFile(out, 'w') as z:
    for name in sorted(os.listdir(src)):
        z.write(os.path.join(src, name), top + '/' + name)
)PY";

// A widget whose start page logs `script` once loaded and runs `extra`.
void writeWidget(const fs::path& dir, const std::string& appId, const std::string& name,
                 const std::string& script, const std::string& extra = "") {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\""
                                    << appId
                                    << "\" version=\"1.0.0\" channelCode=\"e2e\">\n"
                                       "  <name>"
                                    << name
                                    << "</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <icon src=\"icon.png\"/>\n"
                                       "  <preference name=\"width\" value=\"320\"/>\n"
                                       "  <preference name=\"height\" value=\"480\"/>\n"
                                       "</widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;height:100vh;background:#fff'><script>"
         "window.zodOnload = function () { console.log('"
      << script << "'); };" << extra << "</script></body></html>";
}

class AppCenterE2eTest : public ::testing::Test {
 protected:
  AppCenterE2eTest() {
    writeWidget(folder / "main", "30003005", "AppCenter e2e", kReady);
    // The offered widget, zipped with its folder named by its appId, with
    // a red icon.
    const fs::path source = folder / "source" / kOffered;
    writeWidget(source, kOffered, "Offered", kOfferedRunning);
    fs::create_directories(apps);
    std::ofstream(folder / "make.py") << kMakeArchive;
    const std::string make = "python3 '" + (folder / "make.py").string() + "' '" + source.string() +
                             "' '" + (apps / "offered.zip").string() + "'";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
  }

  ~AppCenterE2eTest() override {
    engine.reset();
    server.reset();
  }

  bool startServer(const std::vector<std::string>& extraOptions = {}) {
    const fs::path output = folder / ("server-" + std::to_string(++serverRuns));
    fs::create_directories(output);
    std::vector<std::string> argv{CORVANE_PLATFORM_SERVER, "--port", std::to_string(port), "--apps",
                                  apps.string(),           "--data", data.string()};
    argv.insert(argv.end(), extraOptions.begin(), extraOptions.end());
    server = std::make_unique<BackgroundProgram>(
        argv, std::vector<std::pair<std::string, std::string>>{}, output);
    if (!server->started() || !server->waitForOutput("platform server listening on ", 10s))
      return false;
    const std::string out = server->output();
    const auto at = out.find("http://");
    baseUrl = out.substr(at, out.find('\n', at) - at);
    port = std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1));
    return true;
  }

  bool startEngine() {
    const fs::path output = folder / ("engine-" + std::to_string(++runs));
    fs::create_directories(output);
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", (folder / "main").string(), "--home",
                                 home.string(), "--quit-after", "300", "--platform-server",
                                 baseUrl},
        std::vector<std::pair<std::string, std::string>>{{"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE},
                                                         {"CORVANE_DEV_MODE", "NO"}},
        output);
    if (!engine->started() || !engine->waitForOutput(kReady, kStartLimit))
      return false;
    window = RealInput::findWindow("AppCenter e2e", kReactionLimit);
    std::this_thread::sleep_for(kSplashTime);
    return window.has_value();
  }

  void stopEngine() {
    engine.reset();
    window.reset();
  }

  std::string requests() const { return readText(data / "requests.jsonl"); }
  int requestCount(const std::string& path) const {
    const std::string log = requests();
    const std::string key = "\"path\":\"" + path + "\"";
    int count = 0;
    for (auto at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
      ++count;
    return count;
  }

  std::string describe() const {
    std::string text = "--- requests ---\n" + requests();
    if (engine)
      text += "\n--- engine ---\n" + engine->output() + "\n" + engine->errors();
    return text + "\n--- engine log ---\n" + readText(home / "tmp" / "log.txt");
  }

  // Saves what the window shows (a PPM picture), for the people reading
  // the run.
  void keepPicture(const std::string& name) const {
    const auto picture = WindowPicture::take(window->id());
    ASSERT_TRUE(picture.has_value());
    std::ofstream out(std::string(APPCENTER_E2E_PICTURES) + "/appcenter-" + name + ".ppm",
                      std::ios::binary);
    out << "P6\n" << picture->width() << " " << picture->height() << "\n255\n";
    for (int y = 0; y < picture->height(); ++y) {
      for (int x = 0; x < picture->width(); ++x) {
        const WindowPicture::Rgb rgb = picture->at(x, y);
        out.put(static_cast<char>(rgb.r))
            .put(static_cast<char>(rgb.g))
            .put(static_cast<char>(rgb.b));
      }
    }
  }

  bool openAppCenter() {
    if (!window->click(kBarX, kBarY))
      return false;
    // The screen is up once its title bar's blue covers the top.
    return eventually(
        [&] {
          const auto picture = WindowPicture::take(window->id());
          return picture && picture->at(160, 5) == WindowPicture::Rgb{0x2b, 0x5f, 0x9e};
        },
        kReactionLimit);
  }

  // How often the offered widget has started so far.
  int offeredStarts() const {
    const std::string out = engine ? engine->output() : std::string();
    int count = 0;
    for (auto at = out.find(kOfferedRunning); at != std::string::npos;
         at = out.find(kOfferedRunning, at + 1))
      ++count;
    return count;
  }

  // Waits until the started widget is in front, then goes back to the app
  // center through the ball, which finishes the widget.
  void backToAppCenter() {
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(window->click(kBarX, kBarY));
    std::this_thread::sleep_for(1500ms);
  }

  // Taps the offered widget while nobody is logged in, logs in as `user`
  // on the server's login page, and waits for the install and the start
  // that follow without another tap.
  void tapToLogInAndInstall(const std::string& user) {
    ASSERT_TRUE(window->click(kFirstTileX, kRecommendedY));
    ASSERT_TRUE(
        eventually([&] { return requestCount("/oauth2/getLoginList.do") == 1; }, kReactionLimit))
        << describe();
    std::this_thread::sleep_for(1500ms);
    keepPicture("login");
    ASSERT_TRUE(window->click(160, kLoginFieldY));
    ASSERT_TRUE(window->type(user));
    ASSERT_TRUE(window->key("Return"));
    ASSERT_TRUE(eventually([&] { return fs::exists(installed / "index.html"); }, kReactionLimit))
        << describe();
    ASSERT_TRUE(eventually([&] { return requestCount("/myspace/installWidget.action") == 1; },
                           kReactionLimit))
        << describe();
    ASSERT_TRUE(eventually([&] { return offeredStarts() == 1; }, kReactionLimit)) << describe();
  }

  testing::TempDir folder;
  fs::path apps = folder / "apps";
  fs::path data = folder / "data";
  fs::path home = folder / "home";
  fs::path installed = home / "Documents" / "widgets" / kOffered;
  int port = 0;
  int runs = 0;
  int serverRuns = 0;
  std::string baseUrl;
  std::unique_ptr<BackgroundProgram> server;
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

TEST_F(AppCenterE2eTest, InstallsStartsAndRemovesAWidgetFromTheServer) {
  ASSERT_TRUE(startServer());
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(openAppCenter()) << describe();

  // The server's widget shows with its red icon.
  ASSERT_TRUE(eventually(
      [&] {
        const auto picture = WindowPicture::take(window->id());
        return picture &&
               picture->at(kFirstTileX, kRecommendedY - 10) == WindowPicture::Rgb{0xd0, 0x20, 0x20};
      },
      kReactionLimit))
      << describe();
  keepPicture("recommended");

  // Pulling the screen down past the refresh distance asks for the list
  // again; a short pull does not.
  ASSERT_TRUE(window->drag(160, 150, {{160, 170}, {160, 190}}));
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(requestCount("/myspace/getAppList.action"), 1) << describe();
  {
    const auto picture = WindowPicture::take(window->id());
    ASSERT_TRUE(picture.has_value());
    EXPECT_NE(picture->at(5, 60), (WindowPicture::Rgb{0xe2, 0xe7, 0xed}));
  }
  ASSERT_TRUE(window->drag(160, 150, {{160, 200}, {160, 250}, {160, 260}}));
  EXPECT_TRUE(
      eventually([&] { return requestCount("/myspace/getAppList.action") == 2; }, kReactionLimit))
      << describe();
  // The refresh header shows below the title bar while loading, then goes.
  const WindowPicture::Rgb headerColour{0xe2, 0xe7, 0xed};
  auto headerShows = [&] {
    const auto picture = WindowPicture::take(window->id());
    return picture && picture->at(5, 60) == headerColour;
  };
  EXPECT_TRUE(headerShows());
  keepPicture("refresh-header");
  ASSERT_TRUE(eventually([&] { return !headerShows(); }, kReactionLimit));
  std::this_thread::sleep_for(500ms);

  // A tap while nobody is logged in opens the server's login page; the
  // widget installs and starts after the login without another tap.
  tapToLogInAndInstall("alice");
  ASSERT_TRUE(
      eventually([&] { return requestCount("/myspace/startWidget.action") == 1; }, kReactionLimit))
      << describe();
  backToAppCenter();
  keepPicture("installed");

  // A long press asks, "确定" removes it.
  ASSERT_TRUE(window->hold(kFirstTileX, kMineY, 1500ms));
  std::this_thread::sleep_for(1000ms);
  keepPicture("remove-question");
  ASSERT_TRUE(window->click(160, kSheetConfirmY));
  ASSERT_TRUE(eventually([&] { return !fs::exists(installed); }, kReactionLimit)) << describe();
  ASSERT_TRUE(eventually([&] { return requestCount("/myspace/unInstallWidget.action") == 1; },
                         kReactionLimit))
      << describe();
  const std::string log = requests();
  EXPECT_NE(log.find("\"intallAppId\":\"40004004\""), std::string::npos) << log;

  // Logged in now: a single tap downloads, installs and starts it.
  ASSERT_TRUE(window->click(kFirstTileX, kRecommendedY));
  ASSERT_TRUE(eventually([&] { return fs::exists(installed / "index.html"); }, kReactionLimit))
      << describe();
  ASSERT_TRUE(eventually([&] { return offeredStarts() == 2; }, kReactionLimit)) << describe();
  EXPECT_TRUE(
      eventually([&] { return requestCount("/myspace/startWidget.action") == 2; }, kReactionLimit))
      << describe();
}

TEST_F(AppCenterE2eTest, ReportsKeptWhileTheServerWasDownReachItAfterARestart) {
  ASSERT_TRUE(startServer());
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(openAppCenter()) << describe();
  ASSERT_TRUE(eventually([&] { return requestCount("/apps/40004004/icon") == 1; }, kReactionLimit))
      << describe();
  std::this_thread::sleep_for(500ms);
  tapToLogInAndInstall("bob");
  backToAppCenter();

  // The server goes away; the removal report cannot be delivered.
  server.reset();
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(window->hold(kFirstTileX, kMineY, 1500ms));
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(window->click(160, kSheetConfirmY));
  ASSERT_TRUE(eventually([&] { return !fs::exists(installed); }, kReactionLimit)) << describe();
  std::this_thread::sleep_for(2000ms);
  stopEngine();

  // The server is back at the same address; the next opening sends the
  // kept removal in a batch.
  ASSERT_TRUE(startServer());
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(openAppCenter()) << describe();
  ASSERT_TRUE(eventually([&] { return requestCount("/myspace/delayUnInstallWidget.action") == 1; },
                         kReactionLimit))
      << describe();
  const std::string log = requests();
  EXPECT_NE(log.find("\"method\":\"POST\",\"path\":\"/myspace/delayUnInstallWidget.action\""),
            std::string::npos)
      << log;
}

// The text the built engine mixes into its advertisement requests' digest.
std::string bundleDigestText() {
  const std::string info = readText(fs::path(CORVANE_ENGINE_BUNDLE) / "Info.json");
  const std::string key = "\"ad_digest_text\": \"";
  const auto at = info.find(key);
  if (at == std::string::npos)
    return {};
  const auto from = at + key.size();
  return info.substr(from, info.find('"', from) - from);
}

TEST_F(AppCenterE2eTest, TheServersAdvertisementShowsAndComesBackWhenTheAppCenterCloses) {
  // A tap on the page asks for a bottom strip that stays.
  writeWidget(folder / "main", "30003005", "AppCenter e2e", kReady,
              "document.addEventListener('click', function () {"
              " zodWindow.openAd('2','0','0','0'); });");
  const std::string digestText = bundleDigestText();
  ASSERT_FALSE(digestText.empty());
  ASSERT_TRUE(startServer({"--ad-status", "1", "--ad-digest-text", digestText}));
  ASSERT_TRUE(startEngine()) << describe();
  // The start-up report's reply switches advertisements on.
  ASSERT_TRUE(eventually([&] { return requestCount("/mobile/soft-startup-report.wg") == 1; },
                         kReactionLimit))
      << describe();
  std::this_thread::sleep_for(1000ms);

  const WindowPicture::Rgb orange{0xf2, 0x8c, 0x28};
  auto stripShows = [&] {
    const auto picture = WindowPicture::take(window->id());
    return picture && picture->at(20, 455) == orange && picture->at(20, 420) != orange;
  };
  ASSERT_TRUE(window->click(160, 200));
  const bool shown = eventually(stripShows, kReactionLimit);
  keepPicture("advertisement");
  ASSERT_TRUE(shown) << describe();
  // The engine's digest matched: the server answered the page.
  EXPECT_NE(requests().find("\"path\":\"/mobile/adver.wg\""), std::string::npos);
  EXPECT_EQ(requests().find("\"status\":403"), std::string::npos) << requests();

  // The app center covers the pages, strip and all.
  ASSERT_TRUE(openAppCenter()) << describe();
  std::this_thread::sleep_for(1000ms);
  EXPECT_FALSE(stripShows());

  // Closing it asks the page for its strip again, which loads anew.
  ASSERT_TRUE(window->click(30, 22));
  ASSERT_TRUE(eventually([&] { return requestCount("/mobile/adver.wg") == 2; }, kReactionLimit))
      << describe();
  EXPECT_TRUE(eventually(stripShows, kReactionLimit)) << describe();
}

}  // namespace
}  // namespace corvane::e2e
