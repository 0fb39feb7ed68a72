/*
 * Lets a page play audio files, show a list in the player screen, record, and play pooled sounds.
 * open() decides the route for the playback calls after it: an .amr path is only remembered and
 * later played by the shared PlayerManager, while other files get the process-wide player, which
 * one object owns at a time. Recording goes through a RecordingScreen or, in the background,
 * through a CafRecorder or the PlayerManager. Callbacks that answer the page carry a weak token
 * that expires when the object or list they belong to is gone.
 */
#include "plugins/audio/EUExAudio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/audio/PlayerManager.h"
#include "plugins/video/EUExVideo.h"

namespace corvane {

namespace {

constexpr int kPlugin = 1;  // zodAudio's number in error codes
constexpr double kVolumeStep = 0.1;
// Ten steps of 0.1 add up to a little more than 1.0; the slack lets them.
constexpr double kVolumeSlack = 1e-9;

// The one file player of the process: opening a file in any page replaces
// what played before.
struct CurrentPlayer {
  // Reached through EUExAudio::player(), which gives it only to the owner; an object whose file
  // was replaced gets null.
  std::unique_ptr<platform::AudioFilePlayer> player;
  const EUExAudio* owner = nullptr;
};

CurrentPlayer& currentPlayer() {
  static CurrentPlayer current;
  return current;
}

// Ids start at 4097 and count up across the whole process, not per page.
std::uint32_t nextSoundId() {
  static std::uint32_t next = 4096;
  return ++next;
}

std::string lowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // tolower() takes values of unsigned char, hence the parameter type: "Song.AMR" gives ".amr".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool isRegularFile(const std::string& path) {
  // The error_code form does not throw, so a path that cannot be examined counts as no file.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// An address as the page wrote it, with the bytes an address cannot hold
// (spaces, quotes, text beyond ASCII) percent-encoded as UTF-8. Escapes
// already in it stay as they are.
std::string escapeForAddress(const std::string& text) {
  // The percent sign is not in the set, which is what keeps existing escapes whole: "a b%20c"
  // becomes "a%20b%20c".
  static constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x21 || c >= 0x7f || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The list shows each item by the last part of its address, unescaped.
std::string trackTitle(const std::string& address) {
  std::string_view last = address;
  // The query goes first, since a slash in it would be taken for the last one of the path:
  // "music/My%20Song.mp3?from=a/b" gives "My Song.mp3".
  if (const size_t end = last.find_first_of("?#"); end != std::string_view::npos) {
    last = last.substr(0, end);
  }
  if (const size_t slash = last.find_last_of('/'); slash != std::string_view::npos) {
    last = last.substr(slash + 1);
  }
  return BUtility::unescapePercent(last).value_or(std::string(last));
}

}  // namespace

EUExAudio::~EUExAudio() {
  closeMusicPlayer();
  recordingScreen_.reset();
  retired_.reset();
  releasePlayer();
}

const EUExAudio::MethodTable& EUExAudio::methodTable() {
  static const MethodTable table{
      {"open", &EUExAudio::open},
      {"play", &EUExAudio::play},
      {"pause", &EUExAudio::pause},
      {"replay", &EUExAudio::replay},
      {"stop", &EUExAudio::stop},
      {"volumeUp", &EUExAudio::volumeUp},
      {"volumeDown", &EUExAudio::volumeDown},
      {"openPlayer", &EUExAudio::openPlayer},
      {"record", &EUExAudio::record},
      {"startBackgroundRecord", &EUExAudio::startBackgroundRecord},
      {"stopBackgroundRecord", &EUExAudio::stopBackgroundRecord},
      {"openSoundPool", &EUExAudio::openSoundPool},
      {"playFromSoundPool", &EUExAudio::playFromSoundPool},
      {"stopFromSoundPool", &EUExAudio::stopFromSoundPool},
  };
  return table;
}

platform::MediaSettings EUExAudio::media() const {
  return meBrwView() != nullptr ? meBrwView()->mediaSettings() : platform::MediaSettings{};
}

platform::AudioFilePlayer* EUExAudio::player() const {
  const CurrentPlayer& current = currentPlayer();
  return current.owner == this ? current.player.get() : nullptr;
}

void EUExAudio::releasePlayer() {
  CurrentPlayer& current = currentPlayer();
  // Another page may have opened a file since; its player is left alone.
  if (current.owner == this) {
    current.player.reset();
    current.owner = nullptr;
  }
  hasPlayerObject_ = false;
}

void EUExAudio::open(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) {
    jsFailedWithOpId(0, kPlugin, 1, ErrorKind::BadArgument);
    return;
  }
  const std::optional<std::string> path = absPath(args[0], base::PathAccess::Read);
  if (path && lowerExtension(*path) == ".amr") {
    // Only the path is kept here; whether the file exists or decodes shows when play() starts it.
    isAmr_ = true;
    amrPath_ = *path;
    return;
  }
  isAmr_ = false;
  // Set before the file is checked, so after a failed open pause(), stop() and the volume calls do
  // not report FileNotOpen.
  hasPlayerObject_ = true;
  if (!path || !isRegularFile(*path)) {
    jsFailedWithOpId(0, kPlugin, 1, ErrorKind::FileNotOpen);
    return;
  }
  CurrentPlayer& current = currentPlayer();
  // The old player is let go first, whoever owned it. Ownership moves even if the new file then
  // fails to open, in which case play() finds no player and reports the error.
  current.player.reset();
  current.owner = this;
  volume_ = 1.0;
  platform::AudioFilePlayers* files = meBrwView()->platform().audioFiles();
  if (files == nullptr) {
    warnAuthor("corvane: zodAudio.open: this system cannot play audio files");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  std::string why;
  current.player = files->open(
      *path, media().audioSink,
      [this, alive] {
        if (!alive.expired()) {
          evaluateInView("if(zodAudio.onPlayFinished!=null){zodAudio.onPlayFinished()}");
        }
      },
      why);
  if (!current.player) {
    // Nothing to play: play() reports the format error.
    BUtility::writeLog("zodAudio cannot play " + *path + ": " + why);
    return;
  }
  current.player->setVolume(volume_);
  current.player->whenPrepared([file = *path](const std::string& failure) {
    if (!failure.empty()) {
      BUtility::writeLog("zodAudio cannot play " + file + ": " + failure);
    }
  });
}

void EUExAudio::play(const std::vector<std::string>&) {
  if (isAmr_) {
    if (auto* pipelines = meBrwView()->platform().media()) {
      plugins::PlayerManager::shared(*pipelines).playStop(amrPath_, media().audioSink);
    }
    return;
  }
  platform::AudioFilePlayer* current = player();
  // The player is null when nothing was opened, when the file could not be opened, or when another
  // page's file took over.
  if (current == nullptr || !current->play()) {
    jsFailedWithOpId(0, kPlugin, 2, ErrorKind::BadFileFormat);
    return;
  }
  if (!current->prepared()) {
    // Whether it starts is known once the file is prepared; the answer
    // comes then, unless the page or the player went meanwhile.
    std::weak_ptr<int> alive = alive_;
    current->whenPrepared([this, alive](const std::string& failure) {
      if (!alive.expired() && !failure.empty()) {
        jsFailedWithOpId(0, kPlugin, 2, ErrorKind::BadFileFormat);
      }
    });
  }
}

void EUExAudio::pause(const std::vector<std::string>&) {
  if (isAmr_) {
    // AMR playback always starts again from the beginning, so pausing it
    // ends it.
    if (auto* pipelines = meBrwView()->platform().media()) {
      plugins::PlayerManager::shared(*pipelines).stopPlaying();
    }
    return;
  }
  // The flag tells that a file was opened here, not that its player is still there: when another
  // page has taken over, pausing does nothing and reports nothing.
  if (!hasPlayerObject_) {
    jsFailedWithOpId(0, kPlugin, 3, ErrorKind::FileNotOpen);
    return;
  }
  if (platform::AudioFilePlayer* current = player(); current && current->playing()) {
    current->pause();
  }
}

void EUExAudio::replay(const std::vector<std::string>&) {
  if (isAmr_) {
    if (auto* pipelines = meBrwView()->platform().media()) {
      auto& manager = plugins::PlayerManager::shared(*pipelines);
      // An AMR file is started again only while it plays; otherwise nothing happens.
      if (manager.playStatus()) {
        manager.stopPlaying();
        manager.playStop(amrPath_, media().audioSink);
      }
    }
    return;
  }
  // The file player is rewound and started whether or not it was playing.
  if (platform::AudioFilePlayer* current = player()) {
    current->rewind();
    current->play();
  }
}

void EUExAudio::stop(const std::vector<std::string>&) {
  if (isAmr_) {
    if (auto* pipelines = meBrwView()->platform().media()) {
      auto& manager = plugins::PlayerManager::shared(*pipelines);
      if (manager.playStatus()) {
        manager.stopPlaying();
      }
    }
    return;
  }
  if (!hasPlayerObject_) {
    jsFailedWithOpId(0, kPlugin, 4, ErrorKind::FileNotOpen);
    return;
  }
  if (platform::AudioFilePlayer* current = player()) {
    current->stop();
  }
}

// methodNumber is the caller's number in error codes, 5 for up and 6 for down.
void EUExAudio::changeVolume(double step, int methodNumber) {
  if (isAmr_) {
    return;
  }
  if (!hasPlayerObject_) {
    jsFailedWithOpId(0, kPlugin, methodNumber, ErrorKind::FileNotOpen);
    return;
  }
  const double next = volume_ + step;
  // From 1.0 a step up asks for 1.1 and is refused, leaving 1.0; a step down gives 0.9. A result
  // past an end by rounding alone passes here and is clamped below.
  if (next < -kVolumeSlack || next > 1.0 + kVolumeSlack) {
    return;
  }
  volume_ = std::clamp(next, 0.0, 1.0);
  if (platform::AudioFilePlayer* current = player()) {
    current->setVolume(volume_);
  }
}

void EUExAudio::volumeUp(const std::vector<std::string>&) {
  changeVolume(kVolumeStep, 5);
}

void EUExAudio::volumeDown(const std::vector<std::string>&) {
  changeVolume(-kVolumeStep, 6);
}

void EUExAudio::openPlayer(const std::vector<std::string>& args) {
  std::vector<platform::VideoPlayerUi::Track> tracks;
  const std::string& list = arg(args, 0);
  size_t from = 0;
  // The last item has no comma after it, so from ends at size() + 1, which stops the loop. "a,,b"
  // gives "a", an empty item that is skipped, and "b"; an empty list makes one pass and adds no
  // track.
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) {
      comma = list.size();
    }
    const std::string item = list.substr(from, comma - from);
    from = comma + 1;
    if (item.empty()) {
      continue;
    }
    std::string address;
    if (item.starts_with("http")) {
      address = escapeForAddress(item);
    } else if (auto path = absPath(item, base::PathAccess::Read); path && isRegularFile(*path)) {
      address = fileAddress(*path);
    } else {
      warnAuthor("corvane: zodAudio.openPlayer: '" + item +
                 "' is not a file the widget may read; it is left out of the list");
      continue;
    }
    tracks.push_back({address, trackTitle(address)});
  }
  if (tracks.empty()) {
    jsFailedWithOpId(0, kPlugin, 7, ErrorKind::BadArgument);
    return;
  }
  size_t index = 0;
  if (args.size() == 2) {
    // With three tracks, 2 starts at the last one; 3, a negative number or text that is not a
    // number leaves the first.
    const long wanted = std::strtol(args[1].c_str(), nullptr, 10);
    if (wanted > 0 && static_cast<size_t>(wanted) < tracks.size()) {
      index = static_cast<size_t>(wanted);
    }
  }
  platform::VideoPlayerUi* screen = meBrwView()->platform().videoPlayer();
  if (screen == nullptr) {
    warnAuthor("corvane: zodAudio.openPlayer: this system has no player screen");
    return;
  }
  // A new list gets a fresh token: whatever the replaced screen still had
  // queued for this plugin is dropped.
  musicPlayerAlive_ = std::make_shared<int>(0);
  std::weak_ptr<int> alive = musicPlayerAlive_;
  musicPlayerUp_ = true;
  screen->playTracks(
      tracks, index, media().audioSink,
      [this, alive] {
        if (!alive.expired()) {
          musicPlayerUp_ = false;
        }
      },
      [this, alive](const std::string& why) {
        if (!alive.expired()) {
          warnAuthor("corvane: zodAudio.openPlayer: an item cannot be played (" + why +
                     "; the sound goes to audio_sink, CORVANE_AUDIO_SINK)");
        }
      });
}

void EUExAudio::closeMusicPlayer() {
  // Once the list is closed the flag is false, so the platform's screen is not asked to close
  // again.
  if (musicPlayerUp_ && meBrwView() != nullptr) {
    if (auto* screen = meBrwView()->platform().videoPlayer()) {
      screen->close();
    }
  }
  musicPlayerUp_ = false;
  // Without the token, reports still on their way find it expired and do nothing.
  musicPlayerAlive_.reset();
}

std::optional<std::filesystem::path> EUExAudio::audioFolder() const {
  if (meBrwView() == nullptr) {
    return std::nullopt;
  }
  std::optional<WidgetPlace> widget = meBrwView()->widgetPlace();
  if (!widget || widget->dataFolder.empty()) {
    return std::nullopt;
  }
  std::filesystem::path folder = std::filesystem::path(widget->dataFolder) / "audio";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

void EUExAudio::showRecorderAlert(const std::string& why) {
  if (auto* alerts = meBrwView()->platform().alerts()) {
    alerts->show(" ", why, {"确定"}, nullptr);
  }
}

// Called from the screen's own callbacks, so the screen is moved aside instead of destroyed; the
// next record(), clean() or the destructor frees it.
void EUExAudio::retireScreen() {
  retired_ = std::move(recordingScreen_);
}

void EUExAudio::record(const std::vector<std::string>& args) {
  retired_.reset();
  // Only "1" selects CAF; any other value gives AMR.
  const bool caf = arg(args, 0) == "1";
  const auto folder = audioFolder();
  if (!folder || meBrwView()->platform().media() == nullptr) {
    warnAuthor("corvane: zodAudio.record: this system cannot record");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  recordingScreen_ = std::make_unique<plugins::RecordingScreen>(
      meBrwView()->platform(), media(),
      caf ? plugins::RecordingScreen::Format::Caf : plugins::RecordingScreen::Format::Amr,
      *folder / (caf ? "myrecord.caf" : "myrecord.amr"),
      [this, alive](const std::string& path) {
        if (alive.expired()) {
          return;
        }
        // Moved aside before the answer, so recordingScreen_ is already free when the page hears
        // of the file.
        retireScreen();
        jsSuccessWithText("zodAudio.cbRecord", 0, kDataText, path);
      },
      [this, alive] {
        if (!alive.expired()) {
          retireScreen();
        }
      });
  if (!recordingScreen_->show()) {
    recordingScreen_.reset();
    warnAuthor("corvane: zodAudio.record: this system has no recording screen");
  }
}

void EUExAudio::startBackgroundRecord(const std::vector<std::string>& args) {
  // Text that is not a number gives 0, which means AMR. stopBackgroundRecord() picks the recorder
  // by this value.
  rType_ = std::atoi(arg(args, 0).c_str());
  const auto folder = audioFolder();
  platform::MediaPipelines* pipelines =
      meBrwView() != nullptr ? meBrwView()->platform().media() : nullptr;
  if (!folder || pipelines == nullptr) {
    warnAuthor("corvane: zodAudio.startBackgroundRecord: this system cannot record");
    return;
  }
  const std::string source = media().audioSource;
  if (rType_ != 0) {
    recordFilePath_ = (*folder / "myrecord.caf").string();
    // A second CAF start ends the running recording and begins anew, whereas an AMR recording
    // already running is left to go on further down.
    if (currentRecorder_ && currentRecorder_->recording()) {
      currentRecorder_->stop();
    }
    currentRecorder_ = std::make_unique<plugins::CafRecorder>(*pipelines);
    std::string why;
    if (!currentRecorder_->start(source, recordFilePath_, why)) {
      currentRecorder_.reset();
      showRecorderAlert(why);
    }
    return;
  }
  recordFilePath_ = (*folder / "myrecord.amr").string();
  auto& manager = plugins::PlayerManager::shared(*pipelines);
  if (!manager.recordStatus()) {
    manager.startRecording(source, recordFilePath_);
  }
}

void EUExAudio::stopBackgroundRecord(const std::vector<std::string>&) {
  if (rType_ != 0) {
    if (currentRecorder_ && currentRecorder_->recording()) {
      // Stopping closes the file, so it is complete before the page gets its path. When nothing is
      // recording the page gets no answer.
      currentRecorder_->stop();
      jsSuccessWithText("zodAudio.cbBackgroundRecord", 0, kDataText, recordFilePath_);
    }
    return;
  }
  platform::MediaPipelines* pipelines =
      meBrwView() != nullptr ? meBrwView()->platform().media() : nullptr;
  if (pipelines == nullptr) {
    return;
  }
  auto& manager = plugins::PlayerManager::shared(*pipelines);
  if (manager.recordStatus()) {
    manager.stopRecording();
    jsSuccessWithText("zodAudio.cbBackgroundRecord", 0, kDataText, recordFilePath_);
  }
}

void EUExAudio::openSoundPool(const std::vector<std::string>& args) {
  if (arg(args, 0).empty()) {
    jsFailedWithOpId(0, kPlugin, 10, ErrorKind::BadArgument);
    return;
  }
  const std::optional<std::string> path = absPath(args[0], base::PathAccess::Read);
  if (!path || !isRegularFile(*path)) {
    // An id for a file that is not there would play nothing.
    jsFailedWithOpId(0, kPlugin, 10, ErrorKind::FileMissing);
    return;
  }
  const std::uint32_t id = nextSoundId();
  // Only the path is stored; playFromSoundPool() opens a new player on each call.
  sounds_[id] = *path;
  const int answer = static_cast<int>(id);
  jsSuccessWithName("zodAudio.cbOpenSoundPool", answer, kDataInt, answer);
}

void EUExAudio::playFromSoundPool(const std::vector<std::string>& args) {
  // Text that is not a number gives 0, which lies below the first id, so nothing plays.
  const auto id = static_cast<std::uint32_t>(std::strtoul(arg(args, 0).c_str(), nullptr, 10));
  auto sound = sounds_.find(id);
  platform::AudioFilePlayers* files = meBrwView()->platform().audioFiles();
  if (sound == sounds_.end() || files == nullptr) {
    return;
  }
  std::weak_ptr<int> alive = alive_;
  // The report has to know its player but is made before the player exists, so the shared holder
  // is filled in once open() has returned.
  auto holder = std::make_shared<platform::AudioFilePlayer*>(nullptr);
  // A sound that ended, or turned out not to play, is let go from the main
  // loop, not from inside the player's report.
  auto letGo = [this, alive, id, holder] {
    meBrwView()->platform().mainLoop().post([this, alive, id, holder] {
      // Tested when the task runs, since the object may go between the post and the run.
      if (alive.expired()) {
        return;
      }
      // The same sound can play several times at once under one id, so the one that ended is
      // picked by its address. After stopFromSoundPool() the range is empty and nothing is erased.
      auto [first, last] = playingSounds_.equal_range(id);
      for (auto it = first; it != last; ++it) {
        if (it->second.get() == *holder) {
          playingSounds_.erase(it);
          return;
        }
      }
    });
  };
  std::string why;
  auto sample = files->open(sound->second, media().audioSink, letGo, why);
  if (!sample) {
    BUtility::writeLog("zodAudio cannot play the sound " + sound->second + ": " + why);
    return;
  }
  *holder = sample.get();
  // The player is not in playingSounds_ yet, so returning destroys it.
  if (!sample->play()) {
    return;
  }
  sample->whenPrepared([letGo, file = sound->second](const std::string& failure) {
    if (!failure.empty()) {
      BUtility::writeLog("zodAudio cannot play the sound " + file + ": " + failure);
      letGo();
    }
  });
  playingSounds_.emplace(id, std::move(sample));
}

void EUExAudio::stopFromSoundPool(const std::vector<std::string>& args) {
  const auto id = static_cast<std::uint32_t>(std::strtoul(arg(args, 0).c_str(), nullptr, 10));
  // The path goes along with the players, so the id is spent and playing the sound again needs a
  // new openSoundPool(). Erasing by key ends all overlapping plays of it.
  sounds_.erase(id);
  playingSounds_.erase(id);
}

void EUExAudio::clean() {
  // The recording screen answers the page that asked for it, not the next.
  recordingScreen_.reset();
  retired_.reset();
  // Destroying the recorder ends a running CAF recording and closes its file; the page is not
  // told.
  currentRecorder_.reset();
  recordFilePath_.clear();
  // This also clears hasPlayerObject_, so pause() reports FileNotOpen until the next open().
  releasePlayer();
  amrPath_.clear();
  isAmr_ = false;
  volume_ = 1.0;
}

}  // namespace corvane
