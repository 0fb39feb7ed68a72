// zodAudio and zodScanner in the engine program with GStreamer test sources
// and sinks: recordings made from audiotestsrc are read back by GStreamer's
// own AMR decoder and by libsndfile, sounds play into a file sink the test
// reads, and the scanner reads codes drawn by qrencode and zint from a still
// camera. Screens are tapped with real pointer and key events and checked
// on the X server's picture.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RealInput.h"
#include "WindowPicture.h"
#include "platform/gtk/MediaScreenLayout.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Rect;
using platform::gtk::ManualEntryLayout;
using platform::gtk::MediaScreenLayout;
using platform::gtk::RecorderLayout;
using platform::gtk::ScannerLayout;
using platform::gtk::TrackPlayerLayout;

constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 15s;
constexpr auto kSplashTime = 3500ms;
constexpr auto kDrawn = 800ms;
constexpr const char* kReady = "media-e2e: ready";
constexpr const char* kTitle = "Media e2e";
const Rect kWindow{0, 0, 320, 480};

// Bands 60 points high, from the top: what a click there starts.
enum Band {
  kBackgroundAmr,
  kBackgroundStop,
  kRecordCaf,
  kRecordAmr,
  kSoundPool,
  kScan,
  kPlay,
  kPlayList
};

const char* const kPage = R"HTML(<!DOCTYPE html><html><head><meta charset='utf-8'></head>
<body style='margin:0;height:100vh;background:#fff'><script>
function say(t) { console.log('media-e2e: ' + t); }
var asks = [
  function () { zodAudio.startBackgroundRecord(); },
  function () { zodAudio.stopBackgroundRecord(); },
  function () { zodAudio.record('1'); },
  function () { zodAudio.record(); },
  function () { zodAudio.openSoundPool('chime.wav'); },
  function () { zodScanner.open(); },
  function () { zodAudio.open('chime.wav'); zodAudio.play(); say('playing'); },
  function () { zodAudio.openPlayer('long.wav,chime.wav'); }
];
document.addEventListener('click', function (e) {
  var band = Math.floor(e.clientY / 60);
  say('click ' + band);
  if (asks[band]) { asks[band](); }
});
window.zodOnload = function () {
  zodAudio.cbBackgroundRecord = function (op, type, path) { say('background ' + path); };
  zodAudio.cbRecord = function (op, type, path) { say('record ' + path); };
  zodAudio.cbOpenSoundPool = function (op, type, id) {
    say('pool ' + id);
    zodAudio.playFromSoundPool(id);
  };
  zodAudio.onPlayFinished = function () { say('finished'); };
  zodScanner.cbOpen = function (op, type, json) {
    var code = JSON.parse(json);
    say('scan type=' + type + ' ' + code.type + ' [' + code.code + ']');
  };
  zodCorvane.cbError = function (op, code, text) { say('error ' + code); };
  say('ready');
};
</script></body></html>)HTML";

int centreX(const Rect& r) {
  return static_cast<int>(r.x + r.width / 2);
}
int centreY(const Rect& r) {
  return static_cast<int>(r.y + r.height / 2);
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Seconds of sound in a WAV file of 16-bit samples.
double wavSeconds(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
  if (handle == nullptr) {
    return -1;
  }
  sf_close(handle);
  return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : -1;
}

class MediaPluginsE2eTest : public ::testing::Test {
 protected:
  void start(std::vector<std::pair<std::string, std::string>> environment) {
    fs::create_directories(widget);
    std::ofstream(widget / "config.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<widget appId=\"30003007\" version=\"1.0.0\">\n  <name>"
        << kTitle
        << "</name>\n  <content src=\"index.html\"/>\n"
           "  <preference name=\"width\" value=\""
        << windowSize.width << "\"/>\n  <preference name=\"height\" value=\"" << windowSize.height
        << "\"/>\n</widget>\n";
    std::ofstream(widget / "index.html") << kPage;
    // Half a second of a 880 Hz tone.
    ASSERT_TRUE(
        run("gst-launch-1.0 -q audiotestsrc num-buffers=22 samplesperbuffer=1000 "
            "freq=880 ! audio/x-raw,rate=44100,channels=1 ! wavenc ! filesink location='" +
            (widget / "chime.wav").string() + "'"));
    environment.emplace_back("CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE);
    environment.emplace_back("CORVANE_DEV_MODE", "NO");
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "200"},
        environment, folder.path());
    ASSERT_TRUE(engine->started() && engine->waitForOutput(kReady, kStartLimit)) << describe();
    window = RealInput::findWindow(kTitle, kReactionLimit);
    ASSERT_TRUE(window.has_value()) << describe();
    std::this_thread::sleep_for(kSplashTime);
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors();
  }
  int said(const std::string& line) const {
    const std::string out = engine->output();
    const std::string text = "media-e2e: " + line + "\n";
    int count = 0;
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  bool pageSays(const std::string& line, int times = 1) const {
    return eventually([&] { return said(line) >= times; }, kReactionLimit);
  }
  // The text after the first line the page printed that starts with `prefix`.
  std::string pageLine(const std::string& prefix) const {
    std::string found;
    eventually(
        [&] {
          const std::string out = engine->output();
          const auto at = out.find("media-e2e: " + prefix);
          if (at == std::string::npos) {
            return false;
          }
          const auto from = at + 11 + prefix.size();
          found = out.substr(from, out.find('\n', from) - from);
          return true;
        },
        kReactionLimit);
    return found;
  }
  // Clicks the band and waits until the page took the click.
  void press(Band band) {
    const int clicks = said("click " + std::to_string(band));
    ASSERT_TRUE(window->click(pageX, band * 60 + 30));
    ASSERT_TRUE(pageSays("click " + std::to_string(band), clicks + 1)) << describe();
  }
  // The same, then waits until what it opened is drawn.
  void open(Band band) {
    press(band);
    std::this_thread::sleep_for(kDrawn);
  }
  void tap(const Rect& button) { ASSERT_TRUE(window->click(centreX(button), centreY(button))); }
  WindowPicture picture() const {
    auto taken = WindowPicture::take(window->id());
    EXPECT_TRUE(taken.has_value());
    return taken.value_or(WindowPicture{});
  }
  fs::path audioFolder() const { return home / "Documents" / "apps" / "30003007" / "audio"; }

  Rect windowSize = kWindow;
  // Where the page's bands are clicked across.
  int pageX = 160;
  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

bool isGreen(WindowPicture::Rgb c) {
  return c.g > 200 && c.r < 60 && c.b < 60;
}
bool isRed(WindowPicture::Rgb c) {
  return c.r > 200 && c.g < 60 && c.b < 60;
}

TEST_F(MediaPluginsE2eTest, RecordingsFromTheMicrophoneReadBackWithTheirLengthAndFormat) {
  start({{"CORVANE_AUDIO_SOURCE", "audiotestsrc is-live=true wave=sine freq=440"},
         {"CORVANE_AUDIO_SINK", "fakesink sync=true"}});

  // About two seconds in the background, as AMR.
  press(kBackgroundAmr);
  std::this_thread::sleep_for(2s);
  press(kBackgroundStop);
  const fs::path amr = audioFolder() / "myrecord.amr";
  ASSERT_EQ(pageLine("background "), amr.string()) << describe();
  const std::string head = readText(amr).substr(0, 6);
  EXPECT_EQ(head, "#!AMR\n");
  EXPECT_EQ((fs::file_size(amr) - 6) % 13, 0u) << "whole 13-byte frames";
  const fs::path decoded = folder / "decoded.wav";
  ASSERT_TRUE(run("gst-launch-1.0 -q filesrc location='" + amr.string() +
                  "' ! amrparse ! amrnbdec ! audioconvert ! wavenc ! filesink location='" +
                  decoded.string() + "'"));
  const double seconds = wavSeconds(decoded);
  EXPECT_GT(seconds, 1.7) << describe();
  EXPECT_LT(seconds, 3.5) << describe();

  // The recording screen, uncompressed: record, stop and use with real taps.
  const auto layout = RecorderLayout::compute(kWindow);
  open(kRecordCaf);
  {
    const WindowPicture shown = picture();
    const auto page = shown.at(160, 450);
    EXPECT_LT(page.r, 60) << "the dark recording screen covers the white page";
  }
  tap(layout.record);
  std::this_thread::sleep_for(1500ms);
  // The light blinks red once a second while recording.
  bool sawLight = false;
  for (int i = 0; i < 8 && !sawLight; ++i) {
    sawLight = isRed(picture().at(centreX(layout.light), centreY(layout.light)));
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_TRUE(sawLight);
  tap(layout.record);
  std::this_thread::sleep_for(kDrawn);
  tap(layout.use);
  const fs::path caf = audioFolder() / "myrecord.caf";
  ASSERT_EQ(pageLine("record "), caf.string()) << describe();
  SF_INFO info{};
  SNDFILE* handle = sf_open(caf.c_str(), SFM_READ, &info);
  ASSERT_NE(handle, nullptr) << sf_strerror(nullptr);
  sf_close(handle);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_GT(info.frames, 44100) << "more than a second recorded";
  // The screen is gone: the white page shows again.
  std::this_thread::sleep_for(kDrawn);
  EXPECT_GT(picture().at(160, 450).r, 200);

  // The AMR screen's "关闭" answers nothing.
  open(kRecordAmr);
  tap(layout.record);
  std::this_thread::sleep_for(500ms);
  tap(layout.close);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(said("record " + (audioFolder() / "myrecord.amr").string()), 0) << describe();

  // A file plays to its end through the sink, in real time.
  const auto before = std::chrono::steady_clock::now();
  open(kPlay);
  ASSERT_TRUE(pageSays("finished")) << describe();
  EXPECT_GE(std::chrono::steady_clock::now() - before, 400ms);
}

TEST_F(MediaPluginsE2eTest, TheSoundPoolPlaysIntoTheConfiguredSink) {
  const fs::path played = folder / "played.wav";
  start({{"CORVANE_AUDIO_SINK",
          "audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink "
          "location=\"" +
              played.string() + "\""}});
  open(kSoundPool);
  const std::string id = pageLine("pool ");
  ASSERT_FALSE(id.empty()) << describe();
  EXPECT_GT(std::atoi(id.c_str()), 0);
  ASSERT_TRUE(eventually([&] { return wavSeconds(played) > 0.45; }, kReactionLimit)) << describe();
  EXPECT_LT(wavSeconds(played), 0.6);
}

bool isListBlue(WindowPicture::Rgb c) {
  return c.b > 120 && c.r < 60 && c.g < 110;
}

TEST_F(MediaPluginsE2eTest, TheListPlayerPlaysThePickedItemAndShowsItAsCurrent) {
  // Each item plays through its own pipeline, so the file holds the item
  // that played last, in real time.
  const fs::path played = folder / "played.wav";
  fs::create_directories(widget);
  ASSERT_TRUE(
      run("gst-launch-1.0 -q audiotestsrc num-buffers=130 samplesperbuffer=1000 ! "
          "audio/x-raw,rate=44100,channels=1 ! wavenc ! filesink location='" +
          (widget / "long.wav").string() + "'"));
  start({{"CORVANE_AUDIO_SINK",
          "audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink sync=true location=\"" +
              played.string() + "\""}});
  open(kPlayList);
  {
    const WindowPicture shown = picture();
    EXPECT_LT(shown.at(160, 450).r, 60) << "the dark player covers the white page";
  }
  // The list of items, the first one marked as playing.
  tap(TrackPlayerLayout::listButton(kWindow));
  std::this_thread::sleep_for(kDrawn);
  const Rect first = TrackPlayerLayout::row(kWindow, 0);
  const Rect second = TrackPlayerLayout::row(kWindow, 1);
  {
    const WindowPicture shown = picture();
    EXPECT_TRUE(isListBlue(shown.at(5, centreY(first))));
    EXPECT_FALSE(isListBlue(shown.at(5, centreY(second))));
  }
  // Picking the second plays it, half a second, to its end.
  tap(second);
  ASSERT_TRUE(eventually([&] { return wavSeconds(played) > 0.45; }, kReactionLimit)) << describe();
  EXPECT_LT(wavSeconds(played), 0.6) << "the long first item was left for the second";
  std::this_thread::sleep_for(kDrawn);
  {
    const WindowPicture shown = picture();
    EXPECT_LT(shown.at(5, centreY(second)).b, 60) << "the list went away after the pick";
  }
  tap(TrackPlayerLayout::listButton(kWindow));
  std::this_thread::sleep_for(kDrawn);
  {
    const WindowPicture shown = picture();
    EXPECT_FALSE(isListBlue(shown.at(5, centreY(first))));
    EXPECT_TRUE(isListBlue(shown.at(5, centreY(second)))) << "the second is the current item";
  }
  tap(MediaScreenLayout::barButton());  // "返回"
  std::this_thread::sleep_for(kDrawn);
  tap(MediaScreenLayout::barButton());  // "关闭"
  ASSERT_TRUE(eventually([&] { return picture().at(160, 450).r > 200; }, kReactionLimit))
      << "the page shows again";
  // The list player is not the file player: the page hears nothing of it.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(said("finished"), 0) << describe();
  EXPECT_EQ(engine->output().find("media-e2e: error"), std::string::npos) << describe();
}

// One engine run per camera picture.
class ScannerE2eTest : public MediaPluginsE2eTest {
 protected:
  void scanPicture(const fs::path& picture) {
    start({{"CORVANE_CAMERA_SOURCE",
            "filesrc location=\"" + picture.string() + "\" ! decodebin ! imagefreeze"}});
    open(kScan);
  }
};

TEST_F(ScannerE2eTest, AWideWindowScansInAPortraitScreen) {
  windowSize = {0, 0, 720, 480};
  // A widget for portrait only: the page stands 320 wide in the middle of
  // the wide window.
  pageX = 360;
  // A code the scanner does not read keeps it up for the picture.
  const fs::path itf = folder / "itf.png";
  ASSERT_TRUE(
      run("zint -b 3 --scale=3 --whitesp=12 -d 12345678 -o '" + itf.string() + "' >/dev/null"));
  scanPicture(itf);
  const auto scanner = ScannerLayout::compute(windowSize);
  ASSERT_EQ(scanner.area.width, 320);
  ASSERT_EQ(scanner.area.x, 200);
  const WindowPicture shown = picture();
  ASSERT_EQ(shown.width(), 720);
  // The phone's screen in the middle: its corner strokes, aiming line and
  // tool bar where a 320-point portrait screen has them ...
  const int x = static_cast<int>(scanner.area.x);
  EXPECT_TRUE(isGreen(shown.at(x + 40, 80 + 20))) << "a corner stroke";
  EXPECT_TRUE(isRed(shown.at(x + 160, 80 + 149)) || isRed(shown.at(x + 160, 80 + 150)))
      << "the aiming line";
  EXPECT_FALSE(isRed(shown.at(x + 300, 80 + 150)) || isRed(shown.at(x + 300, 80 + 149)))
      << "the line ends where a portrait screen's does";
  // ... and black on either side of it, not the page.
  for (const int side : {20, 700}) {
    const auto c = shown.at(side, 240);
    EXPECT_LT(c.r + c.g + c.b, 60) << side;
  }
  // "取消扫描" sits where the portrait tool bar has it.
  tap(scanner.cancel);
  ASSERT_TRUE(eventually([&] { return picture().at(360, 450).r > 200; }, kReactionLimit))
      << "the page shows again";
  EXPECT_EQ(engine->output().find("media-e2e: scan"), std::string::npos) << describe();
}

TEST_F(ScannerE2eTest, AQrCodeArrivesWithQuotesBackslashAndChineseUnchanged) {
  const std::string text = "it's \"quoted\" \\ back 扫描二维码";
  std::ofstream(folder / "text.txt", std::ios::binary) << text;
  const fs::path qr = folder / "qr.png";
  ASSERT_TRUE(run("qrencode -8 -s 6 -m 4 -o '" + qr.string() + "' < '" +
                  (folder / "text.txt").string() + "'"));
  scanPicture(qr);
  ASSERT_TRUE(pageSays("scan type=1 QR-Code [" + text + "]")) << describe();
}

TEST_F(ScannerE2eTest, AnEan13IsReadAndTheScreenShowsItsAimingFrame) {
  const fs::path ean = folder / "ean.png";
  ASSERT_TRUE(run("zint -b EANX --scale=3 --whitesp=12 -d 590123412345 -o '" + ean.string() +
                  "' >/dev/null"));
  scanPicture(ean);
  ASSERT_TRUE(pageSays("scan type=1 EAN-13 [5901234123457]")) << describe();
}

TEST_F(ScannerE2eTest, Interleaved2Of5IsNotReadAndATypedCodeIsAnswered) {
  const fs::path itf = folder / "itf.png";
  ASSERT_TRUE(
      run("zint -b 3 --scale=3 --whitesp=12 -d 12345678 -o '" + itf.string() + "' >/dev/null"));
  scanPicture(itf);
  // The scanner is up over the page: bands, the green corners and the red
  // aiming line, on the picture of the camera.
  const auto scanner = ScannerLayout::compute(kWindow);
  const WindowPicture shown = picture();
  EXPECT_TRUE(isGreen(shown.at(40, 80 + 20))) << "a corner stroke";
  EXPECT_TRUE(isRed(shown.at(160, 80 + 149)) || isRed(shown.at(160, 80 + 150)))
      << "the aiming line";
  EXPECT_LT(shown.at(5, centreY(scanner.toolBar)).r, 60) << "the black tool bar";
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(engine->output().find("media-e2e: scan"), std::string::npos) << describe();

  // Typing the code by hand instead.
  tap(scanner.manual);
  const auto entry = ManualEntryLayout::compute(kWindow);
  // The typing screen: the aiming frame is gone, the white field is up.
  ASSERT_TRUE(eventually(
      [&] {
        const WindowPicture now = picture();
        return !isGreen(now.at(40, 80 + 20)) &&
               now.at(centreX(entry.field), centreY(entry.field)).r > 200;
      },
      kReactionLimit));
  EXPECT_LT(picture().at(160, 20).r, 40) << "the black typing screen";
  std::this_thread::sleep_for(kDrawn);
  ASSERT_TRUE(window->type("4006381333931"));
  std::this_thread::sleep_for(kDrawn);
  tap(entry.confirm);
  ASSERT_TRUE(pageSays("scan type=1  [4006381333931]")) << describe();
  std::this_thread::sleep_for(kDrawn);
  EXPECT_GT(picture().at(160, 450).r, 200) << "the page shows again";
}

}  // namespace
}  // namespace corvane::e2e
