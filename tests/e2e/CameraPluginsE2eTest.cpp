// zodCamera, zodVideo and zodImagvAzazuzo in the engine program with
// GStreamer test sources in place of a camera and a sound card: the shutter
// and the pager are worked with real pointer events, the files are read
// back with gdk-pixbuf, and what the screens show is read from the X server.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RealInput.h"
#include "WindowPicture.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Rect;
using platform::gtk::MediaScreenLayout;

// The limit covers the engine's whole start, up to the page's ready line. The shorter one below
// bounds each later wait for a page line, a window or a colour.
constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 15s;
// The start image lies over the page for the first 3 seconds, so clicks and colour checks have to
// wait until it has gone.
constexpr auto kSplashTime = 3500ms;
constexpr const char* kReady = "media-e2e: ready";
constexpr const char* kTitle = "Media e2e";
// Has to match the width and height preferences in config.xml, since the tests work out from it
// where the shutter, picture and grid cells lie.
const Rect kWindow{0, 0, 320, 480};
// Used twice: as the size the test source delivers, and as the size expected of the stored JPEG.
constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 240;
// The same colour as the body's #20a040 in kPage; the tests tell the page from a screen covering
// it by this value, so change both together.
const WindowPicture::Rgb kPageColour{0x20, 0xa0, 0x40};

// Bands 60 points high, from the top: what a click there starts.
enum Band { kCameraBand, kRecordBand, kViewerBand, kPickBand };

// A click is turned into an index by its height: y = 150 gives floor(150 / 60) = 2, the viewer.
// Clicks below the fourth band are reported but start nothing. The movie and picked callbacks go
// on by themselves, playing the movie or saving the picture, so a test only waits for the lines
// that follow. "ready" is printed last, when all callbacks are in place.
const char* const kPage = R"HTML(<!DOCTYPE html><html><head><meta charset='utf-8'></head>
<body style='margin:0;height:100vh;background:#20a040'><script>
function say(t) { console.log('media-e2e: ' + t); }
var asks = [
  function () { zodCamera.open(); },
  function () { zodVideo.record(); },
  function () { zodImagvAzazuzo.open('red.png,green.png,blue.png', '0', '1'); },
  function () { zodImagvAzazuzo.pick(); }
];
document.addEventListener('click', function (e) {
  var band = Math.floor(e.clientY / 60);
  say('click ' + band);
  if (asks[band]) { asks[band](); }
});
window.zodOnload = function () {
  zodCamera.cbOpen = function (op, type, path) { say('photo ' + path); };
  zodVideo.cbRecord = function (op, type, path) {
    say('movie ' + path);
    zodVideo.open('file://' + path);
  };
  zodImagvAzazuzo.cbPick = function (op, type, path) {
    say('picked ' + path);
    zodImagvAzazuzo.save('file://' + path);
  };
  zodImagvAzazuzo.cbSave = function (op, type, result) { say('saved ' + result); };
  zodCorvane.cbError = function (op, code, text) { say('error ' + code); };
  say('ready');
};
</script></body></html>)HTML";

// The colour is packed as 0xRRGGBBAA, so 0xff0000ff is opaque red. The 200 × 300 size is what the
// library test expects to find again in the picked copy.
void writePicture(const fs::path& file, guint32 rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 200, 300);
  gdk_pixbuf_fill(pixbuf, rgba);
  gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
}

void writeWidget(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\"30003025\" version=\"1.0.0\">\n"
                                       "  <name>"
                                    << kTitle
                                    << "</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <preference name=\"width\" value=\"320\"/>\n"
                                       "  <preference name=\"height\" value=\"480\"/>\n"
                                       "</widget>\n";
  std::ofstream(dir / "index.html") << kPage;
  writePicture(dir / "red.png", 0xff0000ff);
  writePicture(dir / "green.png", 0x00ff00ff);
  writePicture(dir / "blue.png", 0x0000ffff);
}

int centreX(const Rect& r) {
  return static_cast<int>(r.x + r.width / 2);
}
int centreY(const Rect& r) {
  return static_cast<int>(r.y + r.height / 2);
}

// Compares each channel on its own and allows a difference of up to 39, so scaled or compressed
// pictures still match. The colours compared here lie further apart than that in at least one
// channel.
bool near(const WindowPicture::Rgb& a, const WindowPicture::Rgb& b) {
  return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

class CameraPluginsE2eTest : public ::testing::Test {
 protected:
  // The order matters: the widget and the library are on disk before the engine starts, and the
  // window is looked up only after the page is ready. A failed ASSERT here keeps the test body
  // from running, so the tests may use window without checking it.
  void SetUp() override {
    writeWidget(widget);
    // The camera source is a GStreamer pipeline description whose caps fix the picture size and
    // rate. With sync=true the fakesink consumes sound by the clock, so a movie takes its real
    // time to play although nothing is heard.
    std::vector<std::pair<std::string, std::string>> environment = {
        {"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE},
        {"CORVANE_DEV_MODE", "NO"},
        {"CORVANE_CAMERA_SOURCE",
         "videotestsrc is-live=true ! video/x-raw,width=" + std::to_string(kSourceWidth) +
             ",height=" + std::to_string(kSourceHeight) + ",framerate=15/1"},
        {"CORVANE_AUDIO_SINK", "fakesink sync=true"},
        {"CORVANE_PHOTO_LIBRARY", library.string()},
    };
    fs::create_directories(library);
    // The library's single picture at the start, in a colour that neither the page nor the
    // viewer's pictures use, so the first grid cell can be recognised by it.
    writePicture(library / "holiday.png", 0xffff00ff);
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "240"},
        environment, folder.path());
    ASSERT_TRUE(engine->started() && engine->waitForOutput(kReady, kStartLimit)) << describe();
    window = RealInput::findWindow(kTitle, kReactionLimit);
    ASSERT_TRUE(window.has_value()) << describe();
    std::this_thread::sleep_for(kSplashTime);
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors();
  }
  // Every line the page printed that starts with `prefix`, in order.
  std::vector<std::string> pageLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    const std::string out = engine->output();
    const std::string marker = "media-e2e: " + prefix;
    // Searches the whole output afresh on each call. With the prefix "photo ", the line
    // "media-e2e: photo /a/b.JPG" yields "/a/b.JPG"; with "click 0" the rest is empty and only the
    // number of entries counts.
    for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
      const auto start = at + marker.size();
      lines.push_back(out.substr(start, out.find('\n', start) - start));
    }
    return lines;
  }
  // The text after `prefix` of the `count`-th such line, once it came.
  std::optional<std::string> waitForLine(const std::string& prefix, size_t count) const {
    // The count starts at 1, and 0 is not allowed because count - 1 is the index. Stays empty when
    // the time runs out, which callers have to check.
    std::optional<std::string> found;
    eventually(
        [&] {
          const auto lines = pageLines(prefix);
          if (lines.size() >= count) {
            found = lines[count - 1];
          }
          return found.has_value();
        },
        kReactionLimit);
    return found;
  }
  void tap(Band band) {
    // Earlier clicks stay in the output, so they are counted first and the wait is for one more.
    // Otherwise a second tap on the same band would be satisfied by the first one's line.
    const size_t clicks = pageLines("click " + std::to_string(band)).size();
    // Aims at the middle of the band: kViewerBand is 2, so y = 2 * 60 + 30 = 150, which the page
    // maps back to 2.
    ASSERT_TRUE(window->click(160, band * 60 + 30));
    ASSERT_TRUE(waitForLine("click " + std::to_string(band), clicks + 1)) << describe();
  }
  void pressShutter() {
    const Rect shutter = MediaScreenLayout::shutter(kWindow);
    ASSERT_TRUE(window->click(centreX(shutter), centreY(shutter)));
  }
  WindowPicture::Rgb colourAt(int x, int y) const {
    auto picture = WindowPicture::take(window->id());
    return picture ? picture->at(x, y) : WindowPicture::Rgb{-1, -1, -1};
  }
  // Takes a new picture of the window on each try, so the test function sees the screen as it
  // changes.
  bool showsSoon(int x, int y, const std::function<bool(const WindowPicture::Rgb&)>& test,
                 std::chrono::milliseconds limit = kReactionLimit) const {
    return eventually([&] { return test(colourAt(x, y)); }, limit);
  }

  // Declared first because the paths below are built from it, and because members are destroyed in
  // reverse order: the engine object goes before the folder it works in.
  testing::TempDir folder;
  fs::path widget = folder.path() / "widget";
  fs::path home = folder.path() / "home";
  fs::path library = folder.path() / "library";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

TEST_F(CameraPluginsE2eTest, TheShutterStoresJpegsOfTheSourcesSizeInOrder) {
  for (int shot = 0; shot < 2; ++shot) {
    tap(kCameraBand);
    // The live picture is up under the bar: test bars, not the page.
    const Rect picture = MediaScreenLayout::cameraPicture(kWindow);
    ASSERT_TRUE(showsSoon(centreX(picture), centreY(picture), [](const WindowPicture::Rgb& c) {
      return !near(c, kPageColour);
    })) << describe();
    std::this_thread::sleep_for(500ms);
    pressShutter();
    // The first photo's line is still in the output during the second round, so that round has to
    // ask for the second line.
    const auto path = waitForLine("photo ", static_cast<size_t>(shot + 1));
    ASSERT_TRUE(path.has_value()) << describe();
    const std::string name = shot == 0 ? "IMG0000.JPG" : "IMG0001.JPG";
    EXPECT_EQ(fs::path(*path).filename(), name);
    EXPECT_EQ(fs::path(*path).parent_path().filename(), "photo");
    int width = 0;
    int height = 0;
    // Reads the type and size without decoding the picture and gives null for an unknown format.
    // The format belongs to gdk-pixbuf and must not be freed.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path->c_str(), &width, &height);
    ASSERT_NE(format, nullptr) << *path;
    EXPECT_STREQ(gdk_pixbuf_format_get_name(format), "jpeg");
    EXPECT_EQ(width, kSourceWidth);
    EXPECT_EQ(height, kSourceHeight);
    // The camera has gone: the page shows again.
    EXPECT_TRUE(showsSoon(160, 300, [](const WindowPicture::Rgb& c) {
      return near(c, kPageColour);
    })) << describe();
  }
  EXPECT_TRUE(pageLines("error").empty()) << describe();
}

TEST_F(CameraPluginsE2eTest, ARecordedMoviePlaysToItsEnd) {
  tap(kRecordBand);
  const Rect picture = MediaScreenLayout::cameraPicture(kWindow);
  ASSERT_TRUE(showsSoon(centreX(picture), centreY(picture), [](const WindowPicture::Rgb& c) {
    return !near(c, kPageColour);
  })) << describe();
  pressShutter();  // starts
  std::this_thread::sleep_for(3s);
  // The same button ends the recording, which leaves about three seconds of movie.
  pressShutter();  // stops
  const auto path = waitForLine("movie ", 1);
  ASSERT_TRUE(path.has_value()) << describe();
  EXPECT_EQ(fs::path(*path).filename(), "movie_0000.MOV");
  std::ifstream movie(*path, std::ios::binary);
  // A QuickTime file starts with a four-byte length and then a four-letter type, hence substr(4,
  // 4). The string is filled beforehand, so a file that is too short fails the comparison instead
  // of throwing.
  std::string head(12, '\0');
  movie.read(head.data(), 12);
  EXPECT_EQ(head.substr(4, 4), "ftyp") << "not a QuickTime file";

  // The page opened it at once: the player covers the page while the movie
  // runs and goes when it has played to its end.
  const Rect content = MediaScreenLayout::content(kWindow);
  // The player has to be seen first: without this step the next check could pass on the page as it
  // was before the player came up.
  EXPECT_TRUE(showsSoon(centreX(content), centreY(content), [](const WindowPicture::Rgb& c) {
    return !near(c, kPageColour);
  })) << describe();
  // Waits longer than usual, since the movie has to run through before the page returns.
  EXPECT_TRUE(showsSoon(
      centreX(content), centreY(content),
      [](const WindowPicture::Rgb& c) { return near(c, kPageColour); }, 20s))
      << describe();
  EXPECT_TRUE(pageLines("error").empty()) << describe();
}

TEST_F(CameraPluginsE2eTest, TheViewerShowsThreePicturesAndSwipesWithADrag) {
  tap(kViewerBand);
  const Rect content = MediaScreenLayout::content(kWindow);
  const int x = centreX(content);
  const int y = centreY(content);
  const WindowPicture::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  ASSERT_TRUE(showsSoon(x, y, [&](const auto& c) { return near(c, red); })) << describe();
  for (const auto& next : {green, blue}) {
    // Dragging left by 240 of the window's 320 points brings the next picture. Its colour is
    // awaited before the next drag, so each swipe starts from a picture that has arrived.
    ASSERT_TRUE(window->drag(280, y, {{220, y}, {160, y}, {100, y}, {40, y}}));
    EXPECT_TRUE(showsSoon(x, y, [&](const auto& c) { return near(c, next); })) << describe();
  }
  // Back the other way, then "返回" gives the page back.
  ASSERT_TRUE(window->drag(40, y, {{100, y}, {160, y}, {220, y}, {280, y}}));
  EXPECT_TRUE(showsSoon(x, y, [&](const auto& c) { return near(c, green); })) << describe();
  const Rect back = MediaScreenLayout::barButton();
  ASSERT_TRUE(window->click(centreX(back), centreY(back)));
  EXPECT_TRUE(showsSoon(x, y, [](const auto& c) { return near(c, kPageColour); })) << describe();
}

TEST_F(CameraPluginsE2eTest, APhotoPickedFromTheLibraryIsStoredAndSavedBack) {
  tap(kPickBand);
  const Rect first = MediaScreenLayout::gridCell(kWindow, 0);
  const WindowPicture::Rgb yellow{255, 255, 0};
  ASSERT_TRUE(showsSoon(centreX(first), centreY(first), [&](const auto& c) {
    return near(c, yellow);
  })) << describe();
  ASSERT_TRUE(window->click(centreX(first), centreY(first)));
  const auto picked = waitForLine("picked ", 1);
  ASSERT_TRUE(picked.has_value()) << describe();
  const fs::path path = *picked;
  // The last folder is the appId from config.xml.
  EXPECT_EQ(path.parent_path(), home / "Documents" / "tmp" / "30003025");
  EXPECT_EQ(path.stem().string().size(), 6u);
  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  ASSERT_NE(format, nullptr) << path;
  // The library holds a PNG, but the picked copy is a JPEG with the original's width and height.
  EXPECT_STREQ(gdk_pixbuf_format_get_name(format), "jpeg");
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 300);

  // Saved back into the library beside the original, under its own name.
  EXPECT_EQ(waitForLine("saved ", 1), "0") << describe();
  EXPECT_TRUE(fs::exists(library / (path.stem().string() + ".jpg")));
  EXPECT_TRUE(fs::exists(library / "holiday.png"));
  EXPECT_TRUE(pageLines("error").empty()) << describe();
}

}  // namespace
}  // namespace corvane::e2e
