#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/MediaPipelines.h"

namespace corvane::platform {

// The camera over the whole window: the live picture the owner hands in,
// "取消" in the bar at the top and a round shutter button at the bottom.
// In video mode the shutter starts and stops a recording.
class CameraScreenUi {
 public:
  enum class Mode { Photo, Video };
  virtual ~CameraScreenUi() = default;
  // Puts the screen up with a black picture. `onShutter` is called for each
  // press of the shutter, `onCancel` when the user backs out (the screen is
  // gone by then). Showing while a screen is up replaces it: the replaced
  // screen's owner hears `onCancel`.
  virtual void show(Mode mode, std::function<void()> onShutter, std::function<void()> onCancel) = 0;
  // The newest camera picture: RGBA rows of width × 4 bytes.
  virtual void showFrame(const MediaFrame& rgba) = 0;
  // Video mode: whether a recording runs (the shutter shows it).
  virtual void setRecording(bool recording) = 0;
  // Takes the screen away without a report.
  virtual void close() = 0;
};

// Pictures over the whole window with "返回" in a bar at the top.
class ImageViewerUi {
 public:
  enum class Layout {
    Single,  // one picture
    Pager,   // one picture at a time, swiped left and right
    Grid,    // thumbnails; a tap opens the pager on that picture
  };
  virtual ~ImageViewerUi() = default;
  // `images` are file paths or http(s) addresses. Each picture shows as
  // soon as it is loaded. `onClose` is called after "返回" took the screen
  // away, or when another list replaces this one.
  virtual void show(const std::vector<std::string>& images, size_t start, Layout layout,
                    std::function<void()> onClose) = 0;
  virtual void close() = 0;
};

// The photo library as a grid of thumbnails with "取消".
class PhotoPickerUi {
 public:
  virtual ~PhotoPickerUi() = default;
  // `onPick` receives the index into `files` of the photo the user tapped,
  // `onCancel` is called for "取消" or when another grid replaces this one;
  // the picker is gone before either is called.
  virtual void show(const std::vector<std::string>& files, std::function<void(size_t)> onPick,
                    std::function<void()> onCancel) = 0;
  virtual void close() = 0;
};

// A movie player over the whole window with "完成" in a bar at the top;
// with several addresses a list of them under the picture, where a tap
// plays that one.
class VideoPlayerUi {
 public:
  virtual ~VideoPlayerUi() = default;
  // Plays `addresses[start]` (file: or http(s): addresses), its sound into
  // the pipeline `audioSink` describes. `onEnd` is called once, after the
  // screen is gone: when the last item played to its end or the user tapped
  // "完成"; `onError` instead when the item cannot be played. Nothing is
  // called after close() or after the screen was replaced.
  virtual void play(const std::vector<std::string>& addresses, size_t start,
                    const std::string& audioSink, std::function<void()> onEnd,
                    std::function<void(const std::string& why)> onError) = 0;

  // One item of the list player: its address and the name the list shows.
  struct Track {
    std::string address;
    std::string title;
  };
  // The list player for sound, on the same screen: "关闭" on the left of
  // the bar, the playing item's name in its middle and "+" on its right,
  // which opens the list of items (a tap plays that one and goes back to
  // the player). Under the name: the time played, and "上一首", "播放" /
  // "暂停" and "下一首". An item that played to its end stays at its end
  // until the user plays it again or picks another. `onClose` is called
  // after "关闭" took the screen away; `onError` when an item cannot be
  // played (the screen stays up so that another can be picked). Nothing is
  // called after close() or after the screen was replaced.
  virtual void playTracks(const std::vector<Track>& tracks, size_t start,
                          const std::string& audioSink, std::function<void()> onClose,
                          std::function<void(const std::string& why)> onError) = 0;
  virtual void close() = 0;
};

// Still pictures: the files photos are stored in, and the user's photo
// library folder.
class StillImages {
 public:
  virtual ~StillImages() = default;
  // Writes `rgba` (rows of width × 4 bytes) as a JPEG file; `quality` runs
  // from 0.0 (smallest file) to 1.0. False with `why` set when it fails.
  virtual bool writeJpeg(const MediaFrame& rgba, double quality, const std::string& path,
                         std::string& why) = 0;
  // Any picture file the system can read, as RGBA upright; absent with
  // `why` set when the file is not a readable picture.
  virtual std::optional<MediaFrame> read(const std::string& path, std::string& why) = 0;
  // The user's pictures folder as the desktop names it; empty when none.
  virtual std::string picturesFolder() const = 0;
};

}  // namespace corvane::platform
