#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/AudioFilePlayer.h"
#include "platform/MediaScreensUi.h"

namespace corvane::platform::test {

// Files "played" without a sound output: a test reads what each player was
// told, finishes it, and names files that cannot be decoded.
class TestAudioFiles final : public AudioFilePlayers {
 public:
  struct Opened {
    std::string path;
    std::string sink;
    bool playing = false;
    bool released = false;
    double volume = 1.0;
    double position = 0;
    int plays = 0;
    std::function<void()> onFinished;
    bool prepared = true;
    std::string failure;
    std::vector<std::function<void(const std::string&)>> waiting;
  };

  std::unique_ptr<AudioFilePlayer> open(const std::string& path, const std::string& sink,
                                        std::function<void()> onFinished,
                                        std::string& why) override {
    if (undecodable.contains(path)) {
      why = "not an audio file";
      return nullptr;
    }
    auto opened = std::make_shared<Opened>();
    opened->path = path;
    opened->sink = sink;
    opened->onFinished = std::move(onFinished);
    opened->prepared = !slow.contains(path);
    players.push_back(opened);
    return std::make_unique<Player>(opened);
  }

  // Ends the preparation of the newest player of a slow `path`: ready when
  // `why` is empty, else failed with it.
  void settle(const std::string& path, const std::string& why = {}) {
    for (auto it = players.rbegin(); it != players.rend(); ++it) {
      if ((*it)->path == path && !(*it)->released && !(*it)->prepared) {
        std::shared_ptr<Opened> opened = *it;
        opened->prepared = true;
        opened->failure = why;
        if (!why.empty()) {
          opened->playing = false;
        }
        auto waiting = std::move(opened->waiting);
        for (auto& then : waiting) {
          then(why);
        }
        return;
      }
    }
  }

  // Plays the newest player of `path` to its end.
  void finish(const std::string& path) {
    for (auto it = players.rbegin(); it != players.rend(); ++it) {
      if ((*it)->path == path && !(*it)->released) {
        (*it)->playing = false;
        (*it)->position = 0;
        if ((*it)->onFinished) {
          (*it)->onFinished();
        }
        return;
      }
    }
  }
  Opened* newest() const { return players.empty() ? nullptr : players.back().get(); }

  std::set<std::string> undecodable;
  // Files whose preparation goes on until the test settles it.
  std::set<std::string> slow;
  std::vector<std::shared_ptr<Opened>> players;

 private:
  class Player final : public AudioFilePlayer {
   public:
    explicit Player(std::shared_ptr<Opened> opened) : opened_(std::move(opened)) {}
    ~Player() override {
      opened_->released = true;
      opened_->playing = false;
      opened_->onFinished = nullptr;
      opened_->waiting.clear();
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool prepared() const override { return opened_->prepared; }
    // Unlike a real player, answers at once when the preparation is over.
    void whenPrepared(std::function<void(const std::string&)> then) override {
      if (opened_->prepared) {
        then(opened_->failure);
      } else {
        opened_->waiting.push_back(std::move(then));
      }
    }
    bool play() override {
      if (!opened_->failure.empty()) {
        return false;
      }
      opened_->playing = true;
      ++opened_->plays;
      return true;
    }
    void pause() override { opened_->playing = false; }
    void stop() override {
      opened_->playing = false;
      opened_->position = 0;
    }
    void rewind() override { opened_->position = 0; }
    bool playing() const override { return opened_->playing; }
    void setVolume(double volume) override { opened_->volume = volume; }
    double duration() const override { return 2.0; }
    double position() const override { return opened_->position; }

   private:
    std::shared_ptr<Opened> opened_;
  };
};

// The recording screen as state a test reads and taps.
class TestRecorderScreen final : public RecorderScreenUi {
 public:
  void show(RecorderScreenActions shown) override {
    actions = std::move(shown);
    showing = true;
    recording = playing = previewShown = lit = false;
    time = "00:00:00";
    ++shows;
  }
  void setRecording(bool value) override { recording = value; }
  void setTime(const std::string& text) override { time = text; }
  void setLight(bool value) override { lit = value; }
  void setPreview(bool shown, double fraction, const std::string& text) override {
    previewShown = shown;
    previewFraction = fraction;
    previewText = text;
  }
  void setPlaying(bool value) override { playing = value; }
  void close() override {
    showing = false;
    actions = {};
  }

  // Taps a button: the action runs as the real screen runs it.
  static void tap(const std::function<void()>& action) {
    if (action) {
      auto copy = action;
      copy();
    }
  }

  RecorderScreenActions actions;
  bool showing = false;
  bool recording = false;
  bool playing = false;
  bool lit = false;
  bool previewShown = false;
  double previewFraction = 0;
  std::string previewText;
  std::string time;
  int shows = 0;
};

// The scanner and typing screens as state a test reads and taps.
class TestScannerScreen final : public ScannerScreenUi {
 public:
  enum class Showing { None, Scanner, ManualEntry };

  void showScanner(ScannerScreenActions shown) override {
    scanner = std::move(shown);
    manual = {};
    showing = Showing::Scanner;
    torchTitle = "闪光灯";
    ++scannerShows;
  }
  void showFrame(const MediaFrame& grey) override {
    ++framesShown;
    lastFrameWidth = grey.width;
  }
  void setTorch(bool on) override { torchTitle = on ? "关闭" : "闪光灯"; }
  void showManualEntry(ManualEntryActions shown) override {
    manual = std::move(shown);
    scanner = {};
    showing = Showing::ManualEntry;
  }
  void close() override {
    showing = Showing::None;
    scanner = {};
    manual = {};
  }

  // Runs a copy: the action may close the screen it came from.
  template <class... Args, class F>
  static void tap(const F& action, Args&&... args) {
    if (action) {
      auto copy = action;
      copy(std::forward<Args>(args)...);
    }
  }

  ScannerScreenActions scanner;
  ManualEntryActions manual;
  Showing showing = Showing::None;
  std::string torchTitle = "闪光灯";
  int scannerShows = 0;
  int framesShown = 0;
  int lastFrameWidth = 0;
};

}  // namespace corvane::platform::test
