/*
 * Checks how the four media settings of a run are put together by prepareEngine. Each test writes
 * an Info.json through settingsWith and compares the MediaSettings that come back: built-in
 * defaults first, then values from the file, then variables over the file. The variables are
 * process-wide state, so the fixture removes them after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <variant>

#include "app/EngineSetup.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const char* const kVariables[] = {"CORVANE_CAMERA_SOURCE", "CORVANE_AUDIO_SOURCE",
                                  "CORVANE_AUDIO_SINK", "CORVANE_PHOTO_LIBRARY"};

// The camera, microphone, sound output and photo folder a run gets from the
// bundle's information file and the environment.
class MediaSettingTest : public ::testing::Test {
 protected:
  // Runs even when an assertion has ended a test early, so no override reaches the next test.
  ~MediaSettingTest() override {
    for (const char* name : kVariables) {
      ::unsetenv(name);
    }
  }

  // Writes the JSON as the bundle's Info.json and returns the media part of the prepared setup.
  // The environment is left alone, so a test sets its variables before calling this.
  platform::MediaSettings settingsWith(const std::string& infoJson) {
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    std::ofstream(bundle / "Info.json") << infoJson;
    RunOptions options;
    options.homeDir = (folder / "home").string();
    auto prepared = prepareEngine(options, bundle);
    const auto* setup = std::get_if<EngineSetup>(&prepared);
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is only
    // recorded here and empty settings are returned.
    EXPECT_NE(setup, nullptr) << infoJson;
    return setup != nullptr ? setup->media : platform::MediaSettings{};
  }

  testing::TempDir folder;
};

// The photo library is the one setting without a built-in value: it stays empty.
TEST_F(MediaSettingTest, DefaultsAreTheRealDevices) {
  const auto media = settingsWith("{}");
  EXPECT_EQ(media.cameraSource, "v4l2src");
  EXPECT_EQ(media.audioSource, "autoaudiosrc");
  EXPECT_EQ(media.audioSink, "autoaudiosink");
  EXPECT_EQ(media.photoLibrary, "");
}

TEST_F(MediaSettingTest, TheInformationFileSetsEachAndTheEnvironmentOverridesIt) {
  const std::string info =
      R"({"camera_source": "videotestsrc", "audio_source": "audiotestsrc is-live=true",
          "audio_sink": "fakesink sync=true", "photo_library": "/srv/photos"})";
  // This first call comes before any variable is set, so it shows the file's values on their own.
  auto media = settingsWith(info);
  EXPECT_EQ(media.cameraSource, "videotestsrc");
  EXPECT_EQ(media.audioSource, "audiotestsrc is-live=true");
  EXPECT_EQ(media.audioSink, "fakesink sync=true");
  EXPECT_EQ(media.photoLibrary, "/srv/photos");

  ::setenv("CORVANE_CAMERA_SOURCE", "filesrc location=/tmp/qr.png ! decodebin ! imagefreeze", 1);
  ::setenv("CORVANE_AUDIO_SOURCE", "audiotestsrc wave=sine", 1);
  ::setenv("CORVANE_AUDIO_SINK", "", 1);  // empty: no override
  ::setenv("CORVANE_PHOTO_LIBRARY", "/home/u/Bilder", 1);
  // The JSON is the same as before, so what differs comes from the environment. The sink keeps
  // "fakesink sync=true" because its variable is empty.
  media = settingsWith(info);
  EXPECT_EQ(media.cameraSource, "filesrc location=/tmp/qr.png ! decodebin ! imagefreeze");
  EXPECT_EQ(media.audioSource, "audiotestsrc wave=sine");
  EXPECT_EQ(media.audioSink, "fakesink sync=true");
  EXPECT_EQ(media.photoLibrary, "/home/u/Bilder");
}

// A number, an empty string, null and an array are each passed over for that setting alone; the
// setup as a whole still succeeds.
TEST_F(MediaSettingTest, ValuesThatAreNoDescriptionKeepTheDefault) {
  const auto media = settingsWith(R"({"camera_source": 3, "audio_source": "", "audio_sink": null,
                      "photo_library": ["x"]})");
  EXPECT_EQ(media.cameraSource, "v4l2src");
  EXPECT_EQ(media.audioSource, "autoaudiosrc");
  EXPECT_EQ(media.audioSink, "autoaudiosink");
  EXPECT_EQ(media.photoLibrary, "");
}

}  // namespace
}  // namespace corvane
