/*
 * Opens short generated WAV files with GstAudioFilePlayers, using fakesink in place of a sound
 * device. A player that could be opened is prepared later, and whenPrepared then brings an empty
 * string for success or a reason for failure. Both that outcome and the end of playing are awaited
 * by running the GLib loop.
 */
#include "platform/gst/GstAudioFilePlayers.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/GlibLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace corvane::platform::gst {
namespace {

namespace fs = std::filesystem;
using corvane::testing::runGlibFor;
using corvane::testing::runGlibUntil;
using namespace std::chrono_literals;

class GstAudioFilePlayersTest : public ::testing::Test {
 protected:
  // A quarter of a second of tone as WAV, at a path the test names.
  fs::path tone(const std::string& name) {
    const fs::path file = folder / name;
    // Made under a plain name and copied afterwards: the location stands inside single quotes in a
    // shell command, which a name containing such quotes would break.
    const fs::path plain = folder / "tone.wav";
    // 11 buffers of 1000 samples are 11000 samples, at 44100 a second about 0.249 s. The duration
    // check and the waiting times in the tests depend on it.
    EXPECT_EQ(std::system(("gst-launch-1.0 -q audiotestsrc num-buffers=11 samplesperbuffer=1000 ! "
                           "audio/x-raw,rate=44100,channels=1 ! wavenc ! filesink location='" +
                           plain.string() + "'")
                              .c_str()),
              0);
    fs::copy_file(plain, file, fs::copy_options::overwrite_existing);
    return file;
  }

  // Runs the main loop until the player's preparation is over; its outcome.
  static std::string prepare(AudioFilePlayer& player) {
    // Optional because the empty string already means success and cannot also mean that nothing
    // was heard yet.
    std::optional<std::string> outcome;
    player.whenPrepared([&](const std::string& why) { outcome = why; });
    EXPECT_TRUE(runGlibUntil([&] { return outcome.has_value(); }));
    // The fallback is not empty, so callers that test for an empty outcome see a timeout as a
    // failure.
    return outcome.value_or("never prepared");
  }

  GstAudioFilePlayers players;
  testing::TempDir folder;
};

TEST_F(GstAudioFilePlayersTest, AFilePlaysToItsEndOnceAndPlaysAgainFromTheBeginning) {
  // The name would mean a pipeline if it were ever parsed as one.
  const fs::path file = tone("a \"b\" ! fakesink 'c'.wav");
  int finished = 0;
  std::string why;
  // With sync=true fakesink keeps to the clock, so playing lasts as long as the tone instead of
  // rushing through it.
  auto player = players.open(
      file.string(), "fakesink sync=true", [&] { ++finished; }, why);
  ASSERT_NE(player, nullptr) << why;
  ASSERT_TRUE(prepare(*player).empty());
  EXPECT_NEAR(player->duration(), 0.25, 0.02);
  EXPECT_FALSE(player->playing());
  ASSERT_TRUE(player->play());
  ASSERT_TRUE(runGlibUntil([&] { return finished == 1; }));
  EXPECT_FALSE(player->playing());
  // Runs on a little, so that a second report of the same end would be counted.
  runGlibFor(100ms);
  EXPECT_EQ(finished, 1);
  ASSERT_TRUE(player->play());
  ASSERT_TRUE(runGlibUntil([&] { return finished == 2; }));
}

TEST_F(GstAudioFilePlayersTest, WhatCannotBePlayedSaysWhyAtOnceOrWhenPrepared) {
  std::ofstream(folder / "notes.mp3") << "not audio at all";
  const fs::path wav = tone("fine.wav");
  struct Case {
    std::string path;
    std::string sink;
  } cases[] = {
      {(folder / "notes.mp3").string(), "fakesink"},
      {(folder / "missing.wav").string(), "fakesink"},
      {wav.string(), "no_such_element_here"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto player = players.open(c.path, c.sink, nullptr, why);
    // A bad file or sink may be noticed by open or only during preparation. Both are accepted, as
    // long as a reason is given and a player that failed to prepare refuses to play.
    if (player) {
      why = prepare(*player);
      EXPECT_FALSE(player->play()) << c.path;
    }
    EXPECT_FALSE(why.empty()) << c.path;
  }
}

TEST_F(GstAudioFilePlayersTest, AnAddressThatAnswersSlowlyIsPreparedWhileTheMainLoopRuns) {
  const fs::path file = tone("slow.wav");
  std::ifstream in(file, std::ios::binary);
  const std::string wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  corvane::testing::ScriptedHttpServer server;
  corvane::testing::ScriptedReply reply(200, wav, {{"Content-Type", "audio/x-wav"}});
  // The delay leaves room for about 1500 / 50 = 30 ticks of the timer below; the test asks for
  // ten, which allows for a busy machine.
  reply.delay = 1500ms;
  server.serve("/slow.wav", reply);

  int ticks = 0;
  const guint timer = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        // A GLib callback is a plain function pointer and cannot capture, so the counter comes in
        // as user data.
        ++*static_cast<int*>(data);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  int finished = 0;
  std::string why;
  auto player = players.open(
      server.url("/slow.wav"), "fakesink sync=true", [&] { ++finished; }, why);
  ASSERT_NE(player, nullptr) << why;
  EXPECT_FALSE(player->prepared()) << "the server has not answered yet";
  // Asked for while preparing, in this order: the last word wins.
  EXPECT_TRUE(player->play());
  player->pause();
  player->play();
  int ticksWhenPrepared = -1;
  std::optional<std::string> outcome;
  player->whenPrepared([&](const std::string& failure) {
    ticksWhenPrepared = ticks;
    outcome = failure;
  });
  // A tick by now would mean that one of the calls above ran the main loop itself instead of
  // returning.
  EXPECT_EQ(ticks, 0);
  ASSERT_TRUE(runGlibUntil([&] { return outcome.has_value(); }));
  g_source_remove(timer);
  EXPECT_EQ(*outcome, "");
  // The timer kept firing while the address was slow to answer.
  EXPECT_GE(ticksWhenPrepared, 10);
  ASSERT_TRUE(runGlibUntil([&] { return finished == 1; })) << "it plays once prepared";
}

TEST_F(GstAudioFilePlayersTest, ANewPlayerReplacingAPlayingOneHearsNothingOfIt) {
  const fs::path file = tone("tone2.wav");
  int finished = 0;
  std::string why;
  auto player = players.open(
      file.string(), "fakesink sync=true", [&] { ++finished; }, why);
  ASSERT_NE(player, nullptr) << why;
  player->play();
  player.reset();
  // Twice the length of the tone, so the end of the dropped player would have been reported by
  // now.
  runGlibFor(500ms);
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace corvane::platform::gst
