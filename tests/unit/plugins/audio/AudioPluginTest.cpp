// zodAudio on the test platform: files "play" in TestAudioFiles, AMR goes
// through the test pipelines, and the recording screen is tapped as state.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/audio/EUExAudio.h"
#include "plugins/audio/PlayerManager.h"
#include "plugins/audio/RecordingScreen.h"
#include "plugins/video/EUExVideo.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::PluginHarness;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The exact script the page receives for an error. The text goes in as it is, so it must not
// contain a quote.
std::string error(int code, const std::string& text) {
  return "if(zodCorvane.cbError!=null){zodCorvane.cbError(0," + std::to_string(code) + ",'" + text +
         "');}";
}

// The script for a callback that carries text. Names and paths are not escaped here, so expected
// values have to be free of quotes.
std::string textAnswer(const std::string& name, const std::string& text) {
  return "if(zodAudio." + name + "!=null){zodAudio." + name + "(0,0,'" + text + "');}";
}

// Unlike the other callbacks, this one has no semicolon after the call, and the comparison is
// exact.
const std::string kFinished = "if(zodAudio.onPlayFinished!=null){zodAudio.onPlayFinished()}";

// A sawtooth that climbs by 500 from -10000 to 9500 and starts again every 40 samples, so
// recordings hold real signal rather than silence.
platform::MediaFrame tone(std::size_t samples) {
  platform::MediaFrame frame;
  frame.bytes.resize(samples * 2);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::int16_t value = static_cast<std::int16_t>((i % 40) * 500 - 10000);
    std::memcpy(frame.bytes.data() + 2 * i, &value, 2);
  }
  return frame;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioPluginTest : public ::testing::Test {
 protected:
  AudioPluginTest() {
    harness.registerPlugin<EUExAudio>("EUExAudio");
    harness.services.media.audioSink = "fakesink sync=true";
    harness.services.media.audioSource = "audiotestsrc is-live=true";
    // file() writes straight into this folder, and an ofstream does not create missing folders.
    fs::create_directories(harness.widgetDataFolder());
  }
  ~AudioPluginTest() override {
    // The page goes first, along with the plugin objects that belong to it. PlayerManager is then
    // cleared through a static call, because what it holds would otherwise outlive this fixture
    // and reach the next test.
    harness.view.reset();
    plugins::PlayerManager::releaseAll();
  }

  // Returns the scripts the page was sent during the call. Console lines are dropped so that
  // logging cannot upset exact comparisons.
  Strings call(const std::string& method, const Strings& args = {}) {
    Strings lines = harness.call("zodAudio", method, args);
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("console."); });
    return lines;
  }
  // Takes scripts that arrive outside a call, for instance after a file finishes or a button is
  // tapped. Taking them also clears them, so a later check sees only what is new.
  Strings answers() {
    Strings lines = harness.takeEvaluated();
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("console."); });
    return lines;
  }
  // A file in the widget's data folder, as "wgt://name" reaches it.
  std::string file(const std::string& name, const std::string& content = "data") {
    std::ofstream(harness.widgetDataFolder() / name, std::ios::binary) << content;
    return (harness.widgetDataFolder() / name).string();
  }
  // Recordings land here, in a subfolder of the widget's data that the fixture does not create
  // itself.
  fs::path audioFolder() { return harness.widgetDataFolder() / "audio"; }
  platform::test::TestAudioFiles& files() { return harness.platform.audioFileBox; }
  platform::test::TestMediaPipelines& pipelines() { return harness.platform.mediaBox; }
  platform::test::TestRecorderScreen& screen() { return harness.platform.recorderScreenBox; }
  void tap(const std::function<void()>& action) { platform::test::TestRecorderScreen::tap(action); }

  PluginHarness harness;
};

TEST_F(AudioPluginTest, CallsWithoutAPlayableFileReportTheirErrors) {
  struct Case {
    const char* method;
    Strings args;
    int code;
    const char* text;
  } cases[] = {
      {"open", {}, 1010101, "参数错误"},
      {"open", {"wgt://missing.mp3"}, 1010104, "文件未打开错误"},
      {"play", {}, 1010203, "文件格式错误"},
      {"pause", {}, 1010304, "文件未打开错误"},
      {"stop", {}, 1010404, "文件未打开错误"},
      {"volumeUp", {}, 1010504, "文件未打开错误"},
      {"volumeDown", {}, 1010604, "文件未打开错误"},
      {"openPlayer", {"wgt://none.mp3,,"}, 1010701, "参数错误"},
      {"openSoundPool", {}, 1011001, "参数错误"},
      {"openSoundPool", {"wgt://none.wav"}, 1011002, "文件不存在"},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, so that a player left by one call cannot change the error of the
    // next.
    harness.loadPage(harness.view->currentUrl());
    EXPECT_EQ(call(c.method, c.args), Strings{error(c.code, c.text)}) << c.method;
  }
  // A file that exists but cannot be decoded opens without a word and fails
  // to play.
  files().undecodable.insert(file("broken.mp3"));
  // Opening succeeds because the file is there; the decoding failure is held back until play asks
  // for sound.
  EXPECT_TRUE(call("open", {"wgt://broken.mp3"}).empty());
  EXPECT_EQ(call("play"), Strings{error(1010203, "文件格式错误")});
}

TEST_F(AudioPluginTest, AFilePlaysPausesStopsAndTellsThePageWhenItEnded) {
  const std::string song = file("song.mp3");
  EXPECT_TRUE(call("open", {"wgt://song.mp3"}).empty());
  ASSERT_NE(files().newest(), nullptr);
  EXPECT_EQ(files().newest()->path, song);
  EXPECT_EQ(files().newest()->sink, "fakesink sync=true");
  EXPECT_TRUE(call("play").empty());
  EXPECT_TRUE(files().newest()->playing);
  call("pause");
  EXPECT_FALSE(files().newest()->playing);
  call("replay");
  EXPECT_TRUE(files().newest()->playing);
  // Moved away from the start by hand, so the zero after stop proves a rewind and not just a
  // position that never changed.
  files().newest()->position = 1.5;
  call("stop");
  EXPECT_FALSE(files().newest()->playing);
  EXPECT_EQ(files().newest()->position, 0);
  call("play");
  files().finish(song);
  EXPECT_EQ(answers(), Strings{kFinished});
  // After the page changed, the player is gone and tells nothing.
  call("play");
  harness.loadPage(harness.view->currentUrl());
  answers();  // the new page's own script
  EXPECT_TRUE(files().newest()->released);
  // The file's end is raised again for a player already released. No onPlayFinished may reach the
  // new page, which never started that sound.
  files().finish(song);
  EXPECT_TRUE(answers().empty());
}

TEST_F(AudioPluginTest, VolumeStepsStayWithinZeroAndOne) {
  file("song.mp3");
  call("open", {"wgt://song.mp3"});
  // Going up from a new player must end at exactly 1.0, not above it.
  call("volumeUp");
  EXPECT_DOUBLE_EQ(files().newest()->volume, 1.0);
  for (int i = 0; i < 3; ++i) {
    call("volumeDown");
  }
  // Three steps of 0.1 down from 1.0. The tolerance is needed because 0.1 has no exact binary form
  // and the error adds up.
  EXPECT_NEAR(files().newest()->volume, 0.7, 1e-9);
  // Seven steps take 0.7 to zero, and the other three would go below it if the volume were not
  // held.
  for (int i = 0; i < 10; ++i) {
    call("volumeDown");
  }
  EXPECT_NEAR(files().newest()->volume, 0.0, 1e-9);
  // Ten steps lead from 0 back to 1, and the last two push against the upper limit.
  for (int i = 0; i < 12; ++i) {
    call("volumeUp");
  }
  EXPECT_NEAR(files().newest()->volume, 1.0, 1e-9);
}

TEST_F(AudioPluginTest, AmrFilesPlayThroughTheEngineDecoderAndPlayTwiceStops) {
  // A real AMR file: the magic line and one 4.75 kbit/s frame.
  std::string amr = "#!AMR\n";
  // The speech bytes are built by count, because a string literal would end at the first zero
  // byte.
  amr += std::string(1, '\x04') + std::string(12, '\0');
  // The upper-case extension checks that AMR is recognised whatever the case of the name.
  file("voice.AMR", amr);
  EXPECT_TRUE(call("open", {"wgt://voice.AMR"}).empty());
  EXPECT_TRUE(files().players.empty()) << "AMR does not go to the file player";
  call("play");
  ASSERT_NE(pipelines().current(), nullptr);
  EXPECT_NE(pipelines().current()->description.find("fakesink sync=true"), std::string::npos);
  // The 320 are bytes: 160 samples of two bytes each.
  EXPECT_EQ(pipelines().current()->fed.size(), 320u) << "one frame decoded to 160 samples";
  call("play");
  EXPECT_EQ(pipelines().current(), nullptr) << "the second play stopped it";
  // Then an MP3: play plays the MP3, not the AMR file.
  file("song.mp3");
  call("open", {"wgt://song.mp3"});
  call("play");
  // Opening the MP3 has to replace the AMR file as the thing to play, or this call would start a
  // pipeline again.
  EXPECT_EQ(pipelines().current(), nullptr);
  EXPECT_TRUE(files().newest()->playing);
}

TEST_F(AudioPluginTest, BackgroundRecordingWritesTheFileAndAnswersItsPath) {
  EXPECT_TRUE(call("stopBackgroundRecord").empty()) << "nothing running, nothing sent";
  call("startBackgroundRecord");
  auto* source = pipelines().current();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->description.rfind("audiotestsrc is-live=true !", 0), 0u);
  source->events.onFrame(tone(4000));
  const fs::path amr = audioFolder() / "myrecord.amr";
  EXPECT_EQ(call("stopBackgroundRecord"), Strings{textAnswer("cbBackgroundRecord", amr.string())});
  const std::string bytes = readAll(amr);
  ASSERT_EQ(bytes.substr(0, 6), "#!AMR\n");
  EXPECT_EQ(bytes.size(), 6u + 25 * 13) << "4000 samples are 25 frames of 13 bytes";

  // Argument "1" selects the CAF format, where no argument gave AMR. The path in the answer
  // changes with it.
  call("startBackgroundRecord", {"1"});
  ASSERT_NE(pipelines().current(), nullptr);
  // This comes to 8820 samples.
  pipelines().current()->events.onFrame(tone(44100 * 2 / 10));
  const fs::path caf = audioFolder() / "myrecord.caf";
  EXPECT_EQ(call("stopBackgroundRecord"), Strings{textAnswer("cbBackgroundRecord", caf.string())});
  // A CAF file begins with the four letters "caff", so this checks the container and not just the
  // name.
  EXPECT_EQ(readAll(caf).substr(0, 4), "caff");
}

TEST_F(AudioPluginTest, TheRecordingScreenRecordsCountsAndHandsOverTheFile) {
  struct Case {
    Strings args;
    // Only "1" leads to CAF; a missing argument and "2" both end in AMR.
    const char* name;
  } cases[] = {{{"1"}, "myrecord.caf"}, {{}, "myrecord.amr"}, {{"2"}, "myrecord.amr"}};
  for (const Case& c : cases) {
    call("record", c.args);
    ASSERT_TRUE(screen().showing) << c.name;
    EXPECT_EQ(screen().time, "00:00:00");
    tap(screen().actions.onRecord);
    EXPECT_TRUE(screen().recording);
    ASSERT_NE(pipelines().current(), nullptr);
    pipelines().current()->events.onFrame(tone(8000));
    // The clock follows the loop's time and not the amount of sound received: the single buffer
    // was delivered at once, yet the screen must show two seconds.
    harness.platform.loop.advance(2000ms);
    EXPECT_EQ(screen().time, "00:00:02") << c.name;
    // The same button starts and stops. Stopping also sets the clock back and offers the preview,
    // but the page hears nothing until the recording is used.
    tap(screen().actions.onRecord);
    EXPECT_FALSE(screen().recording);
    EXPECT_EQ(screen().time, "00:00:00");
    EXPECT_TRUE(screen().previewShown);
    tap(screen().actions.onUse);
    EXPECT_FALSE(screen().showing);
    EXPECT_EQ(answers(), Strings{textAnswer("cbRecord", (audioFolder() / c.name).string())});
    // The AMR file would be 656 bytes for 8000 samples, that is 50 frames of 13 bytes and the
    // magic line, so 100 merely rules out a file with hardly any sound.
    EXPECT_TRUE(fs::file_size(audioFolder() / c.name) > 100) << c.name;
  }
  // Closing answers nothing and leaves nothing recording.
  call("record");
  tap(screen().actions.onRecord);
  // Closed while still recording, so the screen has to stop the pipeline itself and must not send
  // cbRecord.
  tap(screen().actions.onClose);
  EXPECT_FALSE(screen().showing);
  EXPECT_EQ(pipelines().current(), nullptr);
  EXPECT_TRUE(answers().empty());
}

TEST_F(AudioPluginTest, APreviewWhoseScreenIsGoneTellsNobody) {
  call("record");
  tap(screen().actions.onRecord);
  // Ten frames of 160 samples, which the preview later decodes back to the same 1600 samples, or
  // 3200 bytes.
  pipelines().current()->events.onFrame(tone(1600));
  tap(screen().actions.onRecord);
  tap(screen().actions.onPlay);
  EXPECT_TRUE(screen().playing);
  auto* playback = pipelines().current();
  ASSERT_NE(playback, nullptr);
  EXPECT_EQ(playback->fed.size(), 1600u * 2);
  // Copied before closing, because a stopped playback lets go of its events and the late call
  // could not be made through it.
  auto end = playback->events.onEnd;
  tap(screen().actions.onClose);
  EXPECT_EQ(pipelines().current(), nullptr);
  // The playback's end arriving late reaches no screen.
  if (end) {
    end();
  }
  // Work the late end may have put on the loop is run too, so a delayed answer would show up in
  // the check below.
  harness.platform.loop.runPending();
  EXPECT_TRUE(answers().empty());
  EXPECT_FALSE(screen().showing);
}

TEST_F(AudioPluginTest, SoundPoolIdsPlayUntilReleased) {
  const std::string chime = file("chime.wav");
  const Strings opened = call("openSoundPool", {"wgt://chime.wav"});
  ASSERT_EQ(opened.size(), 1u);
  // "if(zodAudio.cbOpenSoundPool!=null){zodAudio.cbOpenSoundPool(ID,2,ID);}"
  const std::string prefix = "if(zodAudio.cbOpenSoundPool!=null){zodAudio.cbOpenSoundPool(";
  ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
  // The id is what stands between the opening bracket and the first comma. The prefix has no comma
  // of its own, so for "(5,2,5)" this yields "5".
  const std::string id = opened[0].substr(prefix.size(), opened[0].find(',') - prefix.size());
  // The id appears twice, as first and third argument, with the 2 between them.
  EXPECT_EQ(opened[0], prefix + id + ",2," + id + ");}");
  call("playFromSoundPool", {id});
  ASSERT_NE(files().newest(), nullptr);
  EXPECT_EQ(files().newest()->path, chime);
  EXPECT_TRUE(files().newest()->playing);
  // A sound that ended is let go.
  files().finish(chime);
  // The ended sound is released from the loop and not inside its own end callback, so the loop has
  // to run before the check.
  harness.platform.loop.runPending();
  EXPECT_TRUE(files().newest()->released);
  call("playFromSoundPool", {id});
  // The id is still valid after its sound ended, but playing it again makes a second player, as
  // the first was released.
  EXPECT_EQ(files().players.size(), 2u);
  call("stopFromSoundPool", {id});
  EXPECT_TRUE(files().newest()->released) << "releasing the id ends its sound";
  call("playFromSoundPool", {id});
  // The count stays at 2, since a call with the released id may not create a player.
  EXPECT_EQ(files().players.size(), 2u) << "a released id plays nothing";

  // A sound that turns out not to play once prepared is let go as well.
  files().slow.insert(chime);
  const std::string second = call("openSoundPool", {"wgt://chime.wav"}).at(0);
  const std::string secondId = second.substr(prefix.size(), second.find(',') - prefix.size());
  call("playFromSoundPool", {secondId});
  // Still in preparation, so it is too early to let the sound go.
  ASSERT_FALSE(files().newest()->released);
  // The second argument is the reason for failure; settle without it means the file can be played.
  files().settle(chime, "not a sound");
  harness.platform.loop.runPending();
  EXPECT_TRUE(files().newest()->released);
}

TEST_F(AudioPluginTest, PlayingAFileStillBeingPreparedAnswersOnceItIsKnownWhetherItPlays) {
  const std::string broken = file("broken.mp3");
  const std::string fine = file("fine.mp3");
  // Both files stay undecided until settled, so play is called before anyone knows whether they
  // can be decoded.
  files().slow = {broken, fine};
  EXPECT_TRUE(call("open", {"wgt://broken.mp3"}).empty());
  EXPECT_TRUE(call("play").empty()) << "not known yet";
  files().settle(broken, "no decoder for it");
  // The error that play could not give at once arrives here, once and with the code a direct
  // failure would have.
  EXPECT_EQ(answers(), Strings{error(1010203, "文件格式错误")});
  EXPECT_EQ(call("play"), Strings{error(1010203, "文件格式错误")}) << "known now: at once";

  EXPECT_TRUE(call("open", {"wgt://fine.mp3"}).empty());
  EXPECT_TRUE(call("play").empty());
  files().settle(fine);
  EXPECT_TRUE(answers().empty());
  // The earlier play call is remembered: the sound starts when preparation succeeds, without the
  // page asking again.
  EXPECT_TRUE(files().newest()->playing);
}

TEST_F(AudioPluginTest, TheListPlayerStartsAtTheIndexWhenThereIsOne) {
  file("a.mp3");
  file("b.mp3");
  file("c.mp3");
  auto& player = harness.platform.videoPlayerBox;
  // Index 7 lies outside a list of three, so playback starts at the first track and no error is
  // raised.
  call("openPlayer", {"wgt://a.mp3,wgt://b.mp3,wgt://c.mp3", "7"});
  ASSERT_TRUE(player.showingTracks);
  EXPECT_EQ(player.start, 0u);
  call("openPlayer", {"wgt://a.mp3,wgt://b.mp3,wgt://c.mp3", "1"});
  EXPECT_EQ(player.start, 1u);
  EXPECT_EQ(player.audioSink, "fakesink sync=true");
  // The list player is its own screen: the file player of open() is untouched.
  EXPECT_EQ(files().newest(), nullptr);
}

TEST_F(AudioPluginTest, TheListPlayerNamesItsItemsAndSkipsWhatGivesNoAddress) {
  // The space and the bare percent sign both need escaping in an address, while the title has to
  // show the name as it is on disk.
  const std::string local = file("my song%.mp3");
  auto& player = harness.platform.videoPlayerBox;
  EXPECT_TRUE(call("openPlayer", {"wgt://my song%.mp3,wgt://missing.mp3,http://h/歌 1.mp3?x=1,"
                                  "https://h/a%20b.ogg"})
                  .empty());
  // Four entries go in and three come out: the missing local file is skipped, and the order of the
  // others is kept.
  ASSERT_EQ(player.tracks.size(), 3u);
  EXPECT_EQ(player.tracks[0].address, fileAddress(local));
  EXPECT_EQ(player.tracks[0].title, "my song%.mp3");
  // The character becomes its three UTF-8 bytes, E6 AD 8C, and the space becomes %20, while the
  // query after the question mark passes through untouched.
  EXPECT_EQ(player.tracks[1].address, "http://h/%E6%AD%8C%201.mp3?x=1");
  // The title is the last part of the path, without the query and in readable form.
  EXPECT_EQ(player.tracks[1].title, "歌 1.mp3");
  EXPECT_EQ(player.tracks[2].address, "https://h/a%20b.ogg") << "escapes are kept, not doubled";
  // The address keeps its %20, but the title shows it decoded as a space.
  EXPECT_EQ(player.tracks[2].title, "a b.ogg");
}

TEST_F(AudioPluginTest, TheListPlayerSaysNothingToThePageAndNothingAfterItIsGone) {
  file("a.mp3");
  auto& player = harness.platform.videoPlayerBox;
  call("openPlayer", {"wgt://a.mp3"});
  // Neither a track that fails nor the user closing the player may send a script to the page.
  player.failTrack("no decoder");
  player.end();  // "关闭"
  EXPECT_FALSE(player.showing);
  EXPECT_TRUE(answers().empty());
  // A page that goes takes its list player with it.
  call("openPlayer", {"wgt://a.mp3"});
  ASSERT_TRUE(player.showing);
  // Dropping the view destroys the page while its list player is still open.
  harness.view.reset();
  EXPECT_FALSE(player.showing);
}

TEST(RecordingScreenClockTest, ShowsHoursMinutesAndSecondsAndWrapsAfter99Hours) {
  EXPECT_EQ(plugins::RecordingScreen::clockText(0), "00:00:00");
  // 3723 seconds are 3600 + 2 * 60 + 3, one hour, two minutes and three seconds, each padded to
  // two digits.
  EXPECT_EQ(plugins::RecordingScreen::clockText(3723), "01:02:03");
  EXPECT_EQ(plugins::RecordingScreen::clockText(99 * 3600 + 59 * 60 + 59), "99:59:59");
  // The hours wrap at 100 to keep two digits, so 360001 seconds show as one second.
  EXPECT_EQ(plugins::RecordingScreen::clockText(100 * 3600 + 1), "00:00:01");
}

}  // namespace
}  // namespace corvane
