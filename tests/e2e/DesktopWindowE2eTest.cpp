// The widget's window as a desktop application: named and pictured after
// the widget, resized by the user with the page, its strips and the
// interface's orientation following, keys reaching the page without a click
// and Ctrl+Q ending the application the way closing it does.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
constexpr auto kReactionLimit = 10s;
// The start image stays for 3 seconds after launch, over the page.
constexpr auto kSplashTime = 3500ms;
constexpr const char* kTitle = "Desktop e2e";
constexpr const char* kAppId = "30003007";
constexpr int kStripHeight = 44;
const WindowPicture::Rgb kRed{255, 0, 0};
const WindowPicture::Rgb kWhite{255, 255, 255};

// A white page with a red strip at the bottom, which says when it was
// resized, turned or given a key.
void writeWidget(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\""
                                    << kAppId
                                    << "\" version=\"1.0.0\">\n"
                                       "  <name>"
                                    << kTitle
                                    << "</name>\n"
                                       "  <icon src=\"icon.png\"/>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <orientation>15</orientation>\n"
                                       "</widget>\n";
  fs::copy_file(fs::path(CORVANE_ENGINE_BUNDLE) / "img" / "my_space_entry_icon.png",
                dir / "icon.png");
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;height:100vh;background:#fff'><script>"
         "function say(t) { console.log('desktop-e2e: ' + t); }"
         "window.addEventListener('resize', function () {"
         "  say('resize ' + innerWidth + ',' + innerHeight); });"
         "document.addEventListener('keydown', function (e) { say('key ' + e.key); });"
         "window.zodOnload = function () {"
         "  zodDevice.onOrientationChange = function (bit) { say('orientation ' + bit); };"
         "  zodWindow.openSlibing('2', '1', '',"
         "    \"<html><body style='margin:0;background:#f00'></body></html>\", '', '"
      << kStripHeight
      << "');"
         "  setTimeout(function () {"
         "    zodWindow.showSlibing('2');"
         "    say('ready ' + innerWidth + ',' + innerHeight); }, 1000);"
         "};</script></body></html>";
}

std::string runForOutput(const std::string& command) {
  gchar* out = nullptr;
  if (!g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr)) {
    return {};
  }
  std::string text = out != nullptr ? out : "";
  g_free(out);
  return text;
}

class DesktopWindowE2eTest : public ::testing::Test {
 protected:
  // Starts the engine on the test's display and waits until its first page
  // shows, with its strip, in the widget's window.
  bool startEngine() {
    writeWidget(widget);
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "120"},
        std::vector<std::pair<std::string, std::string>>{{"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE},
                                                         {"CORVANE_DEV_MODE", "NO"}},
        folder.path());
    if (!engine->started() || !engine->waitForOutput("desktop-e2e: ready", kStartLimit)) {
      return false;
    }
    window = RealInput::findWindow(kTitle, kReactionLimit);
    std::this_thread::sleep_for(kSplashTime);
    return window.has_value();
  }

  bool pageSaw(const std::string& line) const {
    return engine->waitForOutput("desktop-e2e: " + line, kReactionLimit);
  }

  // A picture of the window once it is `width` × `height`, with the page
  // painted across it and its strip along the bottom edge; absent when the
  // window never shows that.
  std::optional<WindowPicture> pictureWithStripAt(int width, int height) const {
    std::optional<WindowPicture> picture;
    eventually(
        [&] {
          picture = WindowPicture::take(window->id());
          // WebKit paints a view's new area a little after the view grew.
          const int stripY = height - kStripHeight / 2;
          return picture && picture->width() == width && picture->height() == height &&
                 picture->at(5, stripY) == kRed && picture->at(width - 5, stripY) == kRed &&
                 picture->at(width - 5, height / 2) == kWhite;
        },
        kReactionLimit);
    return picture;
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors();
  }

  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

TEST_F(DesktopWindowE2eTest, TheWindowIsNamedPicturedAndSizedForTheWidget) {
  ASSERT_TRUE(startEngine()) << describe();
  EXPECT_TRUE(pageSaw("ready 400,700")) << describe();
  const std::string icon = runForOutput("xprop -id " + window->id() + " _NET_WM_ICON");
  EXPECT_NE(icon.find("_NET_WM_ICON(CARDINAL) ="), std::string::npos) << icon;
  const std::string wmClass = runForOutput("xprop -id " + window->id() + " WM_CLASS");
  EXPECT_NE(wmClass.find(std::string("\"org.corvane.widget.w") + kAppId), std::string::npos)
      << wmClass;
}

TEST_F(DesktopWindowE2eTest, KeysReachThePageWithoutAClick) {
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(window->key("x"));
  EXPECT_TRUE(pageSaw("key x")) << describe();
}

TEST_F(DesktopWindowE2eTest, AResizedWindowLaysOutThePageAndItsStrip) {
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(pictureWithStripAt(400, 700)) << describe();

  ASSERT_TRUE(window->resize(600, 800));
  EXPECT_TRUE(pageSaw("resize 600,800")) << describe();
  const auto picture = pictureWithStripAt(600, 800);
  ASSERT_TRUE(picture) << "the page and its strip did not fill the new size\n" << describe();
  EXPECT_EQ(picture->at(300, 700 - kStripHeight / 2), kWhite) << "the strip left its old place";
}

TEST_F(DesktopWindowE2eTest, AWindowMadeWiderThanTallTurnsThePageToLandscape) {
  ASSERT_TRUE(startEngine()) << describe();
  ASSERT_TRUE(window->resize(900, 500));
  EXPECT_TRUE(pageSaw("orientation 8")) << describe();
  EXPECT_TRUE(pageSaw("resize 900,500")) << describe();
  EXPECT_TRUE(pictureWithStripAt(900, 500)) << describe();

  ASSERT_TRUE(window->resize(400, 700));
  EXPECT_TRUE(pageSaw("orientation 1")) << describe();
}

TEST_F(DesktopWindowE2eTest, CtrlQEndsTheApplicationThroughItsTermination) {
  ASSERT_TRUE(startEngine()) << describe();
  // The temporary folder is emptied when the application terminates.
  const fs::path marker = home / "tmp" / "marker";
  std::ofstream(marker) << "left by the test";
  ASSERT_TRUE(window->key("ctrl+q"));
  EXPECT_EQ(engine->waitForExit(kReactionLimit), 0) << describe();
  EXPECT_FALSE(fs::exists(marker)) << describe();
}

}  // namespace
}  // namespace corvane::e2e
