#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaScreens.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GBytes GBytes;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The movie player and the list player for sound (see PictureScreenLayout.h):
// GStreamer's playbin draws into the screen's picture and plays the sound
// into the configured sink. Widget names: "player-done", "player-picture",
// "player-list"; "tracks-close", "tracks-open-list", "tracks-title",
// "tracks-time", "tracks-previous", "tracks-play", "tracks-next",
// "tracks-back", "tracks-list".
class GtkVideoPlayer final : public VideoPlayerUi {
 public:
  explicit GtkVideoPlayer(GtkNativeWindow& window);
  ~GtkVideoPlayer() override;
  GtkVideoPlayer(const GtkVideoPlayer&) = delete;
  GtkVideoPlayer& operator=(const GtkVideoPlayer&) = delete;

  void play(const std::vector<std::string>& addresses, size_t start, const std::string& audioSink,
            std::function<void()> onEnd,
            std::function<void(const std::string& why)> onError) override;
  void playTracks(const std::vector<Track>& tracks, size_t start, const std::string& audioSink,
                  std::function<void()> onClose,
                  std::function<void(const std::string& why)> onError) override;
  void close() override;
  void relayout();

 private:
  struct Signals;
  struct Playback;
  enum class Mode { Movie, Tracks };
  void build();
  void buildMovie(GtkWidget* page, int width);
  void buildTracks(GtkWidget* page, int width);
  void takeDown();
  // The list player: what the screen shows of the item and its playback.
  void showTrackState();
  void showTrackTime();
  void showTrackList(bool shown);
  void trackEnded();
  void trackFailed(const std::string& why);
  void playOrPause();
  // Starts item `index`; false with `why` when its pipeline cannot be made.
  bool startItem(size_t index, std::string& why);
  void showFrame(int width, int height, GBytes* rgba);
  void itemEnded();
  void failed(const std::string& why);
  // Takes the screen away and tells the owner through `report`.
  void finishWith(std::function<void()> report);

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* picture_ = nullptr;
  GtkWidget* barTitle_ = nullptr;
  GtkWidget* trackTitle_ = nullptr;
  GtkWidget* trackTime_ = nullptr;
  GtkWidget* playButton_ = nullptr;
  GtkWidget* trackList_ = nullptr;
  GtkWidget* listPage_ = nullptr;
  unsigned clock_ = 0;
  Mode mode_ = Mode::Movie;
  // The list player's item ended or could not start: playing starts it anew.
  bool trackStopped_ = false;
  bool trackPaused_ = false;
  std::string trackProblem_;
  std::unique_ptr<Playback> playback_;
  std::vector<std::string> addresses_;
  std::vector<std::string> titles_;
  size_t current_ = 0;
  std::string audioSink_;
  std::function<void()> onEnd_;
  std::function<void(const std::string&)> onError_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
