/*
 * Plays each sound in its own playbin pipeline and frees it when its bus reports the end or an
 * error. play starts GStreamer on first need, links a Playing record at the head of a list and
 * sets the pipeline going; onMessage, run by the main loop, unlinks and frees the record. The
 * destructor finishes what is still in the list. Failures go through failed, which logs only the
 * first.
 */
#include "platform/gtk/GstSoundPlayer.h"

#include <gst/gst.h>

#include "base/DebugLog.h"

namespace corvane::platform::gtk {

// One pipeline playing, linked to the others so that the player can stop
// those still running when it goes.
struct GstSoundPlayer::Playing {
  GstSoundPlayer* player;
  GstElement* pipeline;
  // Source id of the bus watch; 0 means there is no source left to remove.
  guint watch;
  Playing* next;

  static gboolean onMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Playing*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      self->player->failed(error != nullptr ? error->message : "unknown error");
      g_clear_error(&error);
    } else if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS) {
      return G_SOURCE_CONTINUE;
    }
    self->player->playing_ = remove(self->player->playing_, self);
    // Returning G_SOURCE_REMOVE already removes the source, so finish must not remove it again.
    self->watch = 0;
    finish(self);
    return G_SOURCE_REMOVE;
  }

  // Returns the new head: in A, B, C, removing A returns B, while removing B links A to C and
  // returns A.
  static Playing* remove(Playing* list, Playing* which) {
    if (list == which) {
      return list->next;
    }
    for (Playing* at = list; at != nullptr; at = at->next) {
      if (at->next == which) {
        at->next = which->next;
        break;
      }
    }
    return list;
  }

  static void finish(Playing* self) {
    if (self->watch != 0) {
      g_source_remove(self->watch);
    }
    // GStreamer requires an element to be in the NULL state before its last reference is dropped.
    gst_element_set_state(self->pipeline, GST_STATE_NULL);
    gst_object_unref(self->pipeline);
    delete self;
  }
};

GstSoundPlayer::~GstSoundPlayer() {
  while (playing_ != nullptr) {
    // Read first, because finish deletes the record.
    Playing* next = playing_->next;
    Playing::finish(playing_);
    playing_ = next;
  }
}

void GstSoundPlayer::failed(const std::string& why) {
  if (!told_) {
    told_ = true;
    systemLog("corvane: sounds cannot be played here (" + why + "); the engine stays silent");
  }
}

void GstSoundPlayer::play(const std::string& path) {
  // Set only on success, so a failed start is tried again at the next sound.
  if (!ready_) {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      failed(error != nullptr ? error->message : "GStreamer did not start");
      g_clear_error(&error);
      return;
    }
    ready_ = true;
  }
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (pipeline == nullptr) {
    failed("GStreamer has no playbin");
    return;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    gst_object_unref(pipeline);
    failed("not a file path: " + path);
    return;
  }
  g_object_set(pipeline, "uri", uri, nullptr);
  g_free(uri);
  auto* playing = new Playing{this, pipeline, 0, playing_};
  GstBus* bus = gst_element_get_bus(pipeline);
  playing->watch = gst_bus_add_watch(bus, Playing::onMessage, playing);
  gst_object_unref(bus);
  playing_ = playing;
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    failed("the sound output cannot be opened");
    // The watch is still set here, so finish removes it and an error message already queued on the
    // bus cannot reach the deleted record.
    playing_ = Playing::remove(playing_, playing);
    Playing::finish(playing);
  }
}

}  // namespace corvane::platform::gtk
