/*
 * Plays the user's side of the camera, picture and video screens: showing one stores its content
 * in public fields and its callbacks in private ones, and the test then calls a method such as
 * cancel(), pick() or end(). An answer that dismisses a screen moves the callback out, closes,
 * then calls it, so the engine finds the screen closed and can show it again from inside the
 * callback. Still pictures are small text files, so writing and reading them needs no codec.
 */
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/MediaScreens.h"

namespace corvane::platform::test {

// The camera screen: a test presses the shutter or backs out.
class TestCameraScreen final : public CameraScreenUi {
 public:
  void show(Mode shownMode, std::function<void()> onShutter,
            std::function<void()> onCancel) override {
    // Showing over an open screen cancels the earlier request first. Its callback runs before any
    // new state is stored, so even if it calls close(), the new request is not wiped.
    if (showing && onCancel_) {
      auto replaced = std::move(onCancel_);
      replaced();
    }
    mode = shownMode;
    showing = true;
    recording = false;
    framesShown = 0;
    onShutter_ = std::move(onShutter);
    onCancel_ = std::move(onCancel);
  }
  void showFrame(const MediaFrame& rgba) override {
    // The count restarts with each show(), but `lastFrame` keeps the previous session's picture
    // until a new frame comes.
    ++framesShown;
    lastFrame = rgba;
  }
  void setRecording(bool on) override { recording = on; }
  void close() override {
    showing = false;
    onShutter_ = nullptr;
    onCancel_ = nullptr;
  }
  void pressShutter() {
    // Runs a copy, because the callback may close the screen and so clear `onShutter_` while it
    // runs. The screen stays open and the shutter can be pressed again, as for starting and
    // stopping a recording.
    if (auto onShutter = onShutter_) {
      onShutter();
    }
  }
  void cancel() {
    // Must be taken before close(), which clears it. A second cancel() then finds no callback and
    // only closes again.
    auto onCancel = std::move(onCancel_);
    close();
    if (onCancel) {
      onCancel();
    }
  }

  bool showing = false;
  Mode mode = Mode::Photo;
  bool recording = false;
  int framesShown = 0;
  MediaFrame lastFrame;

 private:
  std::function<void()> onShutter_;
  std::function<void()> onCancel_;
};

// Holds the pictures and layout last shown. back() plays the user leaving and reports it through
// the close callback, while close() called by the engine drops that callback unheard.
class TestImageViewer final : public ImageViewerUi {
 public:
  void show(const std::vector<std::string>& shown, size_t shownStart, Layout shownLayout,
            std::function<void()> onClose) override {
    if (showing && onClose_) {
      auto replaced = std::move(onClose_);
      replaced();
    }
    images = shown;
    start = shownStart;
    layout = shownLayout;
    showing = true;
    onClose_ = std::move(onClose);
  }
  void close() override {
    showing = false;
    onClose_ = nullptr;
  }
  void back() {
    auto onClose = std::move(onClose_);
    close();
    if (onClose) {
      onClose();
    }
  }

  bool showing = false;
  std::vector<std::string> images;
  size_t start = 0;
  Layout layout = Layout::Single;

 private:
  std::function<void()> onClose_;
};

// Ends a request with one answer, a pick or a cancel: either one closes the picker, which discards
// the other callback.
class TestPhotoPicker final : public PhotoPickerUi {
 public:
  void show(const std::vector<std::string>& shown, std::function<void(size_t)> onPick,
            std::function<void()> onCancel) override {
    if (showing && onCancel_) {
      auto replaced = std::move(onCancel_);
      replaced();
    }
    files = shown;
    showing = true;
    onPick_ = std::move(onPick);
    onCancel_ = std::move(onCancel);
  }
  void close() override {
    showing = false;
    onPick_ = nullptr;
    onCancel_ = nullptr;
  }
  // The index is passed on as given, without a check against `files`.
  void pick(size_t index) {
    auto onPick = std::move(onPick_);
    close();
    if (onPick) {
      onPick(index);
    }
  }
  void cancel() {
    auto onCancel = std::move(onCancel_);
    close();
    if (onCancel) {
      onCancel();
    }
  }

  bool showing = false;
  std::vector<std::string> files;

 private:
  std::function<void(size_t)> onPick_;
  std::function<void()> onCancel_;
};

// Serves both the plain address player and the track list player; `showingTracks` tells which is
// up. close() leaves `addresses` and `tracks` filled, so a test can still read what was played,
// but the list of the other kind may be from an earlier call.
class TestVideoPlayer final : public VideoPlayerUi {
 public:
  void play(const std::vector<std::string>& shown, size_t shownStart, const std::string& sink,
            std::function<void()> onEnd, std::function<void(const std::string&)> onError) override {
    // Unlike the other screens here, a replaced video is dropped silently: close() clears the old
    // callbacks without calling them.
    close();
    addresses = shown;
    start = shownStart;
    audioSink = sink;
    showing = true;
    onEnd_ = std::move(onEnd);
    onError_ = std::move(onError);
  }
  void playTracks(const std::vector<Track>& shown, size_t shownStart, const std::string& sink,
                  std::function<void()> onClose,
                  std::function<void(const std::string&)> onError) override {
    close();
    tracks = shown;
    start = shownStart;
    audioSink = sink;
    showing = true;
    showingTracks = true;
    // The close callback shares the slot of the end callback, so end() answers for both kinds of
    // player.
    onEnd_ = std::move(onClose);
    onError_ = std::move(onError);
  }
  void close() override {
    showing = false;
    showingTracks = false;
    onEnd_ = nullptr;
    onError_ = nullptr;
  }
  // The list player: an item cannot be played; the screen stays.
  void failTrack(const std::string& why) {
    // Copied, not moved, so that later items can fail too and the callback may close the screen
    // while it runs.
    if (auto onError = onError_) {
      onError(why);
    }
  }
  // Plays the item to its end (or the user taps "完成" or "关闭").
  void end() {
    auto onEnd = std::move(onEnd_);
    close();
    if (onEnd) {
      onEnd();
    }
  }
  // Ends the whole screen with an error, where failTrack() leaves it up; the end callback is
  // discarded and does not run.
  void fail(const std::string& why) {
    auto onError = std::move(onError_);
    close();
    if (onError) {
      onError(why);
    }
  }

  bool showing = false;
  bool showingTracks = false;
  std::vector<std::string> addresses;
  std::vector<Track> tracks;
  size_t start = 0;
  std::string audioSink;

 private:
  std::function<void()> onEnd_;
  std::function<void(const std::string&)> onError_;
};

// Still pictures without a codec: a "picture file" is the text
// "picture W H" (the test writes such files), and a written JPEG is
// recorded with its size and written as that same text.
class TestStillImages final : public StillImages {
 public:
  bool writeJpeg(const MediaFrame& rgba, double quality, const std::string& path,
                 std::string& why) override {
    if (!failWrites.empty()) {
      why = failWrites;
      return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "picture " << rgba.width << ' ' << rgba.height;
    // Closing flushes the text, so a failure that shows only then is still caught by the check
    // below.
    file.close();
    if (!file) {
      why = "cannot write " + path;
      return false;
    }
    // Reached only after a successful write, so failed ones leave no entry.
    written.push_back({path, rgba.width, rgba.height, quality});
    return true;
  }
  std::optional<MediaFrame> read(const std::string& path, std::string& why) override {
    std::ifstream file(path, std::ios::binary);
    std::string word;
    MediaFrame frame;
    // Rejects a missing file, a wrong first word, and sizes that are unreadable, zero or negative.
    if (!(file >> word >> frame.width >> frame.height) || word != "picture" || frame.width <= 0 ||
        frame.height <= 0) {
      why = "not a picture";
      return std::nullopt;
    }
    // Four zero bytes per pixel, so "picture 3 2" gives 24 bytes. The casts come first to keep the
    // product out of int range limits.
    frame.bytes.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4, 0);
    return frame;
  }
  std::string picturesFolder() const override { return pictures; }

  struct Written {
    std::string path;
    int width = 0;
    int height = 0;
    double quality = 0;
  };
  std::vector<Written> written;
  // Set to make every write fail with this reason.
  std::string failWrites;
  std::string pictures;
};

}  // namespace corvane::platform::test
