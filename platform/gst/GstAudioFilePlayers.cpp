#include "platform/gst/GstAudioFilePlayers.h"

#include <gst/gst.h>

#include <memory>
#include <utility>
#include <vector>

namespace corvane::platform::gst {

namespace {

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
// the player goes, and answers posted to the main loop hold it weakly.
struct State {
  GstElement* playbin = nullptr;  // borrowed from the player
  std::function<void()> onFinished;
  bool playing = false;
  bool ended = false;
  bool prepared = false;
  std::string failure;  // why preparing failed; empty while it goes or went well
  // A rewind asked for while preparing: the position is only known after.
  bool rewindWhenPrepared = false;
  std::vector<std::function<void(const std::string&)>> waiting;
};

void seekToStart(GstElement* playbin) {
  gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                          0);
}

// Calls `then` from the main loop with the outcome, unless the state is gone.
void postOutcome(const std::shared_ptr<State>& state,
                 std::function<void(const std::string&)> then) {
  struct Pending {
    std::weak_ptr<State> state;
    std::function<void(const std::string&)> then;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        if (auto alive = pending->state.lock()) {
          const std::string why = alive->failure;
          pending->then(why);
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{state, std::move(then)},
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

// Ends the preparation and tells whoever waits for it, in the order they
// asked. The waiting answers are taken first: one of them may let the
// player, and with it this state, go.
void finishPreparing(const std::shared_ptr<State>& state, const std::string& why) {
  if (state->prepared) {
    return;
  }
  state->prepared = true;
  state->failure = why;
  if (!why.empty()) {
    state->playing = false;
    state->ended = true;
    gst_element_set_state(state->playbin, GST_STATE_NULL);
  } else if (state->rewindWhenPrepared) {
    seekToStart(state->playbin);
  }
  state->rewindWhenPrepared = false;
  auto waiting = std::move(state->waiting);
  std::weak_ptr<State> alive = state;
  for (auto& then : waiting) {
    if (alive.expired()) {
      return;
    }
    then(why);
  }
}

std::string errorText(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string why = error != nullptr && error->message != nullptr ? error->message : "";
  g_clear_error(&error);
  return why.empty() ? "it cannot be decoded" : why;
}

// After prerolling: ready when there is sound to play.
std::string readiness(GstElement* playbin) {
  gint audioStreams = 0;
  g_object_get(playbin, "n-audio", &audioStreams, nullptr);
  return audioStreams > 0 ? std::string() : std::string("it has no sound");
}

class Player final : public AudioFilePlayer {
 public:
  Player(GstElement* playbin, std::function<void()> onFinished)
      : playbin_(playbin), state_(std::make_shared<State>()) {
    state_->playbin = playbin_;
    state_->onFinished = std::move(onFinished);
    GstBus* bus = gst_element_get_bus(playbin_);
    watch_ = gst_bus_add_watch_full(
        bus, G_PRIORITY_DEFAULT, onMessage, new std::weak_ptr<State>(state_),
        [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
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

  // Starts preparing; false with `why` when it cannot even start.
  bool startPreparing(std::string& why) {
    const GstStateChangeReturn change = gst_element_set_state(playbin_, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE) {
      why = pendingError();
      return false;
    }
    if (change != GST_STATE_CHANGE_ASYNC) {
      // Prepared at once (a live source or nothing to preroll); the
      // outcome still reaches the waiting from the main loop.
      auto state = state_;
      postOutcome(state, [state](const std::string&) {
        finishPreparing(state, readiness(state->playbin));
      });
    }
    return true;
  }

  bool prepared() const override { return state_->prepared; }
  void whenPrepared(std::function<void(const std::string&)> then) override {
    if (state_->prepared) {
      postOutcome(state_, std::move(then));
    } else {
      state_->waiting.push_back(std::move(then));
    }
  }
  bool play() override {
    if (!state_->failure.empty()) {
      return false;
    }
    if (state_->ended) {
      rewind();
      state_->ended = false;
    }
    // While preparing, the pipeline goes on to playing once it prerolled.
    state_->playing =
        gst_element_set_state(playbin_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    return state_->playing;
  }
  void pause() override {
    if (state_->failure.empty()) {
      gst_element_set_state(playbin_, GST_STATE_PAUSED);
    }
    state_->playing = false;
  }
  void stop() override {
    pause();
    rewind();
  }
  void rewind() override {
    if (!state_->prepared) {
      state_->rewindWhenPrepared = true;
    } else if (state_->failure.empty()) {
      seekToStart(playbin_);
    }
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
  // The first error on the bus, if the preparation left one.
  std::string pendingError() {
    std::string why;
    GstBus* bus = gst_element_get_bus(playbin_);
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
      if (why.empty()) {
        why = errorText(message);
      }
      gst_message_unref(message);
    }
    gst_object_unref(bus);
    return why.empty() ? "it cannot be prepared" : why;
  }

  static gboolean onMessage(GstBus*, GstMessage* message, gpointer data) {
    std::shared_ptr<State> state = static_cast<std::weak_ptr<State>*>(data)->lock();
    if (!state) {
      return G_SOURCE_CONTINUE;
    }
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ASYNC_DONE:
        if (!state->prepared && GST_MESSAGE_SRC(message) == GST_OBJECT(state->playbin)) {
          finishPreparing(state, readiness(state->playbin));
        }
        break;
      case GST_MESSAGE_ERROR: {
        const std::string why = errorText(message);
        if (!state->prepared) {
          finishPreparing(state, why);
          break;
        }
        // A file that fails half-way did not play to its end: it only stops.
        g_message("audio playback failed: %s", why.c_str());
        state->playing = false;
        state->ended = true;
        break;
      }
      case GST_MESSAGE_EOS:
        if (state->playing) {
          state->playing = false;
          state->ended = true;
          // Copied: the owner may let the player go from its handler.
          auto onFinished = state->onFinished;
          if (onFinished) {
            onFinished();
          }
        }
        break;
      default:
        break;
    }
    return G_SOURCE_CONTINUE;
  }

  GstElement* playbin_;
  std::shared_ptr<State> state_;
  guint watch_ = 0;
};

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
  auto player = std::make_unique<Player>(playbin, std::move(onFinished));
  if (!player->startPreparing(why)) {
    return nullptr;
  }
  return player;
}

}  // namespace corvane::platform::gst
