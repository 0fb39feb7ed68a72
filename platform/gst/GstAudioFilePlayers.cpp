#include "platform/gst/GstAudioFilePlayers.h"

#include <gst/gst.h>

#include <utility>

namespace corvane::platform::gst {

namespace {

// How long opening may wait for the file to be prepared. Local files take
// milliseconds; an address on the network may take longer.
constexpr GstClockTime kPrepareTimeout = 5 * GST_SECOND;

std::string uriOf(const std::string& path) {
  if (path.find("://") != std::string::npos) {
    return path;
  }
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  std::string result = uri != nullptr ? uri : "";
  g_free(uri);
  return result;
}

// The player's state that its bus watch reads; the watch is removed before
// the player goes.
struct State {
  std::function<void()> onFinished;
  bool playing = false;
  bool ended = false;
};

class Player final : public AudioFilePlayer {
 public:
  Player(GstElement* playbin, std::function<void()> onFinished)
      : playbin_(playbin), state_(std::make_unique<State>()) {
    state_->onFinished = std::move(onFinished);
    GstBus* bus = gst_element_get_bus(playbin_);
    watch_ = gst_bus_add_watch(bus, onMessage, state_.get());
    gst_object_unref(bus);
  }
  ~Player() override {
    if (watch_ != 0) {
      g_source_remove(watch_);
    }
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_object_unref(playbin_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool play() override {
    if (state_->ended) {
      rewind();
      state_->ended = false;
    }
    state_->playing =
        gst_element_set_state(playbin_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    return state_->playing;
  }
  void pause() override {
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    state_->playing = false;
  }
  void stop() override {
    pause();
    rewind();
  }
  void rewind() override {
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            0);
    state_->ended = false;
  }
  bool playing() const override { return state_->playing; }
  void setVolume(double volume) override { g_object_set(playbin_, "volume", volume, nullptr); }
  double duration() const override {
    gint64 length = 0;
    return gst_element_query_duration(playbin_, GST_FORMAT_TIME, &length)
               ? static_cast<double>(length) / GST_SECOND
               : 0;
  }
  double position() const override {
    gint64 at = 0;
    return gst_element_query_position(playbin_, GST_FORMAT_TIME, &at)
               ? static_cast<double>(at) / GST_SECOND
               : 0;
  }

 private:
  static gboolean onMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      // A file that fails half-way did not play to its end: it only stops.
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      g_message("audio playback failed: %s", error != nullptr ? error->message : "?");
      g_clear_error(&error);
      state->playing = false;
      state->ended = true;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
      if (state->playing) {
        state->playing = false;
        state->ended = true;
        // Copied: the owner may let the player go from its handler, and
        // with it this state; the watch stays until the player's end.
        auto onFinished = state->onFinished;
        if (onFinished) {
          onFinished();
        }
      }
    }
    return G_SOURCE_CONTINUE;
  }

  GstElement* playbin_;
  std::unique_ptr<State> state_;
  guint watch_ = 0;
};

// The first error on the bus, if the preparation left one.
std::string busError(GstElement* element) {
  std::string why;
  GstBus* bus = gst_element_get_bus(element);
  while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    if (why.empty()) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      why = error != nullptr ? error->message : "";
      g_clear_error(&error);
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return why;
}

}  // namespace

std::unique_ptr<AudioFilePlayer> GstAudioFilePlayers::open(const std::string& path,
                                                           const std::string& sink,
                                                           std::function<void()> onFinished,
                                                           std::string& why) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    why = error != nullptr ? error->message : "GStreamer did not start";
    g_clear_error(&error);
    return nullptr;
  }
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (playbin == nullptr) {
    why = "playbin is not installed";
    return nullptr;
  }
  gst_object_ref_sink(playbin);
  GstElement* audioSink = gst_parse_bin_from_description(sink.c_str(), TRUE, &error);
  if (audioSink == nullptr || error != nullptr) {
    why = "the sound output (audio_sink \"" + sink +
          "\") cannot be built: " + (error != nullptr ? error->message : "");
    g_clear_error(&error);
    if (audioSink != nullptr) {
      gst_object_unref(audioSink);
    }
    gst_object_unref(playbin);
    return nullptr;
  }
  // The path goes in as a property, never into a pipeline description.
  g_object_set(playbin, "uri", uriOf(path).c_str(), "audio-sink", audioSink, "video-sink",
               gst_element_factory_make("fakesink", nullptr), nullptr);
  GstStateChangeReturn prepared = gst_element_set_state(playbin, GST_STATE_PAUSED);
  if (prepared == GST_STATE_CHANGE_ASYNC) {
    prepared = gst_element_get_state(playbin, nullptr, nullptr, kPrepareTimeout);
  }
  gint audioStreams = 0;
  g_object_get(playbin, "n-audio", &audioStreams, nullptr);
  if (prepared == GST_STATE_CHANGE_FAILURE || audioStreams <= 0) {
    why = busError(playbin);
    if (why.empty()) {
      why = prepared == GST_STATE_CHANGE_FAILURE ? "it cannot be prepared" : "it has no sound";
    }
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return nullptr;
  }
  return std::make_unique<Player>(playbin, std::move(onFinished));
}

}  // namespace corvane::platform::gst
