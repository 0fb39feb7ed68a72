// The engine program driven by real pointer and key events on the X server:
// the tool bar's tap and drag, and the rotation shortcut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RealInput.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 10s;
// The start image stays for 3 seconds after launch, over the page.
constexpr auto kSplashTime = 3500ms;
constexpr const char* kReady = "input-e2e: ready";
// What the engine log says for a tool-bar tap without an app center.
constexpr const char* kNoAppCenter = "tool bar: the app center is not available";
// The tool bar's place on a 320 x 480 portrait screen: (287, 379.2), 33 wide.
constexpr int kBarX = 303;
constexpr int kBarY = 395;

// A page that reports every click and every turn of the device.
void writeWidget(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\"30003003\" version=\"1.0.0\">\n"
                                       "  <name>Input e2e</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <orientation>15</orientation>\n"
                                       "  <preference name=\"width\" value=\"320\"/>\n"
                                       "  <preference name=\"height\" value=\"480\"/>\n"
                                       "</widget>\n";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;height:100vh;background:#fff'><script>"
         "document.addEventListener('click', function (e) {"
         "  console.log('input-e2e: click ' + e.clientX + ',' + e.clientY); });"
         "window.zodOnload = function () {"
         "  zodDevice.onOrientationChange = function (bit) {"
         "    console.log('input-e2e: orientation ' + bit); };"
         "  console.log('"
      << kReady << "'); };</script></body></html>";
}

class RealInputE2eTest : public ::testing::Test {
 protected:
  // Starts the engine on the test's display and waits until its first page
  // shows and its window can take input.
  bool startEngine(const std::string& devMode) {
    writeWidget(widget);
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "120"},
        std::vector<std::pair<std::string, std::string>>{{"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE},
                                                         {"CORVANE_DEV_MODE", devMode}},
        folder.path());
    if (!engine->started() || !engine->waitForOutput(kReady, kStartLimit)) {
      return false;
    }
    window = RealInput::findWindow("Input e2e", kReactionLimit);
    std::this_thread::sleep_for(kSplashTime);
    return window.has_value();
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors() +
           "\n--- engine log ---\n" + readText(engineLog);
  }

  // How many times the engine log holds `text`.
  int logCount(const std::string& text) const {
    const std::string log = readText(engineLog);
    int count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  bool pageSaw(const std::string& line) const {
    return engine->waitForOutput("input-e2e: " + line, kReactionLimit);
  }

  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  fs::path engineLog = home / "tmp" / "log.txt";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

TEST_F(RealInputE2eTest, ClicksReachThePageWhereTheyHappen) {
  ASSERT_TRUE(startEngine("NO")) << describe();
  ASSERT_TRUE(window->click(100, 200));
  EXPECT_TRUE(pageSaw("click 100,200")) << describe();
}

// Outside development mode a tap on the bar would open the app center;
// while there is none it only says so in the engine log, and the bar stays
// where it is to be tapped again.
TEST_F(RealInputE2eTest, TappingTheToolBarWithoutAnAppCenterLeavesItInPlace) {
  ASSERT_TRUE(startEngine("NO")) << describe();
  ASSERT_TRUE(window->click(kBarX, kBarY));
  EXPECT_TRUE(eventually([&] { return logCount(kNoAppCenter) == 1; }, kReactionLimit))
      << describe();
  ASSERT_TRUE(window->click(kBarX, kBarY));
  EXPECT_TRUE(eventually([&] { return logCount(kNoAppCenter) == 2; }, kReactionLimit))
      << describe();
  EXPECT_EQ(engine->output().find("input-e2e: click"), std::string::npos) << describe();
}

// The bar follows the pointer; a step that would take it off the screen is
// left out, so it stays where the last step on the screen put it.
TEST_F(RealInputE2eTest, DraggingTheToolBarMovesItWithinTheScreen) {
  ASSERT_TRUE(startEngine("NO")) << describe();
  ASSERT_TRUE(window->drag(kBarX, kBarY, {{kBarX - 20, kBarY - 20}, {kBarX - 100, kBarY - 100}}));
  // Where the bar was, the page is uncovered now; where it went, it answers.
  ASSERT_TRUE(window->click(kBarX, kBarY));
  EXPECT_TRUE(pageSaw("click " + std::to_string(kBarX) + "," + std::to_string(kBarY)))
      << describe();
  ASSERT_TRUE(window->click(kBarX - 100, kBarY - 100));
  EXPECT_TRUE(eventually([&] { return logCount(kNoAppCenter) == 1; }, kReactionLimit))
      << describe();

  // Past the right edge of the 320-point screen: that step is refused.
  const int x = kBarX - 100;
  const int y = kBarY - 100;
  ASSERT_TRUE(window->drag(x, y, {{x + 20, y}, {x + 50, y}, {x + 400, y}}));
  ASSERT_TRUE(window->click(x + 50, y));
  EXPECT_TRUE(eventually([&] { return logCount(kNoAppCenter) == 2; }, kReactionLimit))
      << describe();
}

// In development mode the bar asks before the application quits; "取消"
// keeps it running, "退出" ends it through the termination path, which
// empties the temporary folder. The alert is 270 x 150 in the middle of the
// 320 x 480 window, its two buttons side by side along its bottom 44 points.
TEST_F(RealInputE2eTest, TheDevelopmentToolBarQuitsTheEngineAfterAsking) {
  constexpr int kButtonRowY = 293;
  constexpr int kExitX = 92;
  constexpr int kCancelX = 227;
  constexpr auto kAlertShown = 700ms;
  ASSERT_TRUE(startEngine("YES")) << describe();
  const fs::path leftover = home / "tmp" / "leftover.txt";
  std::ofstream(leftover) << "x";

  ASSERT_TRUE(window->click(kBarX, kBarY));
  std::this_thread::sleep_for(kAlertShown);
  ASSERT_TRUE(window->click(kCancelX, kButtonRowY));
  EXPECT_FALSE(engine->waitForExit(2s).has_value()) << describe();
  EXPECT_EQ(engine->output().find("input-e2e: click"), std::string::npos)
      << "the alert let a click through to the page\n"
      << describe();

  ASSERT_TRUE(window->click(kBarX, kBarY));
  std::this_thread::sleep_for(kAlertShown);
  ASSERT_TRUE(window->click(kExitX, kButtonRowY));
  EXPECT_EQ(engine->waitForExit(kReactionLimit), 0) << describe();
  EXPECT_FALSE(fs::exists(leftover));
}

// Ctrl+Left turns the device counter-clockwise to landscape (interface
// orientation 3, the widget's bit 0x8); Ctrl+Right turns it back.
TEST_F(RealInputE2eTest, TheRotationShortcutTurnsTheDevice) {
  ASSERT_TRUE(startEngine("NO")) << describe();
  ASSERT_TRUE(window->key("ctrl+Left"));
  EXPECT_TRUE(pageSaw("orientation 8")) << describe();
  ASSERT_TRUE(window->key("ctrl+Right"));
  EXPECT_TRUE(pageSaw("orientation 1")) << describe();
}

// A folder with a handler for "tel" addresses that writes down the address
// it was given, for a program started with `environment()`.
class TelRecorder {
 public:
  explicit TelRecorder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "data" / "applications");
    fs::create_directories(folder_ / "config");
    const fs::path script = folder_ / "tel-recorder.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << received().string()
                          << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(folder_ / "data" / "applications" / "corvane-tel-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Tel recorder\nNoDisplay=true\n"
        << "Exec=" << script.string() << " %u\nMimeType=x-scheme-handler/tel;\n";
    std::ofstream(folder_ / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/tel=corvane-tel-recorder.desktop\n";
  }
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"XDG_DATA_HOME", (folder_ / "data").string()},
            {"XDG_CONFIG_HOME", (folder_ / "config").string()}};
  }
  fs::path received() const { return folder_ / "received"; }
  // The addresses handed over so far, one a line.
  std::string addresses() const { return readText(received()); }

 private:
  fs::path folder_;
};

// On a desktop nothing but the engine stands between a page and a call: a
// page's script alone gets the engine's question, and only "确定" hands the
// call over; a call made within a second of a real click in the page goes
// without asking. The alert is 270 x 150 in the middle of the 320 x 480
// window, "取消" on the left and "确定" on the right of its bottom row.
TEST_F(RealInputE2eTest, ACallWithoutTheUsersClickIsAskedFirst) {
  constexpr int kButtonRowY = 293;
  constexpr int kCancelX = 92;
  constexpr int kOkX = 227;
  constexpr auto kAlertShown = 700ms;
  TelRecorder tel(folder / "tel");
  fs::create_directories(widget);
  std::ofstream(widget / "config.xml")
      << "<widget appId=\"30003004\" version=\"1.0.0\"><content src=\"index.html\"/>"
         "<preference name=\"width\" value=\"320\"/><preference name=\"height\" value=\"480\"/>"
         "<preference name=\"resizable\" value=\"false\"/></widget>";
  std::ofstream(widget / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;height:100vh;background:#fff'><script>"
         "function dial(number) { zodCall.dial(number); console.log('input-e2e: asked ' + number); "
         "}"
         "document.addEventListener('click', function () {"
         "  dial('1002');"
         "  setTimeout(function () { dial('1003'); }, 1600);"
         "});"
         "window.zodOnload = function () {"
         "  setTimeout(function () { dial('1001'); }, 4000);"
         "  console.log('"
      << kReady << "'); };</script></body></html>";
  auto environment = tel.environment();
  environment.emplace_back("CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE);
  engine = std::make_unique<BackgroundProgram>(
      std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                               home.string(), "--quit-after", "120"},
      environment, folder.path());
  ASSERT_TRUE(engine->started() && engine->waitForOutput(kReady, kStartLimit)) << describe();
  window = RealInput::findWindow("Corvane", kReactionLimit);
  ASSERT_TRUE(window) << describe();

  // The page alone: asked, and "取消" calls nobody.
  ASSERT_TRUE(pageSaw("asked 1001")) << describe();
  std::this_thread::sleep_for(kAlertShown);
  ASSERT_TRUE(window->click(kCancelX, kButtonRowY));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(tel.addresses(), "");

  // A real click: handed over at once.
  ASSERT_TRUE(window->click(160, 60));
  ASSERT_TRUE(pageSaw("asked 1002")) << describe();
  for (int i = 0; i < 100 && tel.addresses().empty(); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(tel.addresses(), "tel://1002\n") << describe();

  // The page again, well over a second after the click: asked; "确定" calls.
  ASSERT_TRUE(pageSaw("asked 1003")) << describe();
  std::this_thread::sleep_for(kAlertShown);
  EXPECT_EQ(tel.addresses(), "tel://1002\n") << "handed over before the answer";
  ASSERT_TRUE(window->click(kOkX, kButtonRowY));
  for (int i = 0; i < 100 && tel.addresses() == "tel://1002\n"; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(tel.addresses(), "tel://1002\ntel://1003\n") << describe();
}

}  // namespace
}  // namespace corvane::e2e
