#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/AudioFilePlayer.h"
#include "plugins/audio/CafRecorder.h"
#include "plugins/audio/RecordingScreen.h"

namespace corvane {

// zodAudio: one audio file played with play, pause, replay, stop and volume
// steps (AMR through the engine's own decoder, everything else through the
// system's player), the recording screen, recording without a screen, and
// short sounds loaded once and played by id.
class EUExAudio : public EUExPlugin<EUExAudio> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExAudio() override;

  static const MethodTable& methodTable();

  void open(const std::vector<std::string>& args);
  void play(const std::vector<std::string>& args);
  void pause(const std::vector<std::string>& args);
  void replay(const std::vector<std::string>& args);
  void stop(const std::vector<std::string>& args);
  void volumeUp(const std::vector<std::string>& args);
  void volumeDown(const std::vector<std::string>& args);
  void openPlayer(const std::vector<std::string>& args);
  void record(const std::vector<std::string>& args);
  void startBackgroundRecord(const std::vector<std::string>& args);
  void stopBackgroundRecord(const std::vector<std::string>& args);
  void openSoundPool(const std::vector<std::string>& args);
  void playFromSoundPool(const std::vector<std::string>& args);
  void stopFromSoundPool(const std::vector<std::string>& args);

  void clean() override;

  // The volume the current file plays at (1.0 after open).
  double volume() const { return volume_; }

 private:
  // The process-wide player, when this plugin opened what it plays.
  platform::AudioFilePlayer* player() const;
  void releasePlayer();
  void changeVolume(double step, int methodNumber);
  // The widget's "audio" folder, created when missing; absent when the page
  // belongs to no widget.
  std::optional<std::filesystem::path> audioFolder() const;
  platform::MediaSettings media() const;
  void showRecorderAlert(const std::string& why);
  // Takes the list player down when this plugin put it up.
  void closeMusicPlayer();
  void retireScreen();

  bool isAmr_ = false;
  std::string amrPath_;
  // This plugin opened a file other than AMR (its player may have been
  // replaced since by another page's).
  bool hasPlayerObject_ = false;
  double volume_ = 1.0;
  std::unique_ptr<plugins::CafRecorder> currentRecorder_;
  int rType_ = 0;
  std::string recordFilePath_;
  std::unique_ptr<plugins::RecordingScreen> recordingScreen_;
  // A screen that finished, let go at the next chance (not from inside its
  // own report).
  std::unique_ptr<plugins::RecordingScreen> retired_;
  // Sound pool: id to file, and the sounds still playing.
  std::map<std::uint32_t, std::string> sounds_;
  std::multimap<std::uint32_t, std::unique_ptr<platform::AudioFilePlayer>> playingSounds_;
  // The list player is up for this plugin; its reports carry the token of
  // the list they were started for.
  bool musicPlayerUp_ = false;
  std::shared_ptr<int> musicPlayerAlive_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
