/*
 * Loads a picture in two asynchronous GIO steps: load() opens the file, opened() starts a scaled
 * decode of the stream, and decoded() collects the result. One heap-allocated Load travels through
 * the callbacks as their user data and ends in finish(), which deletes it. Loads share the
 * cancellable that was current when they started, so cancel() silences them together.
 */
#include "platform/gtk/PixbufThumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <utility>

namespace corvane::platform::gtk {
namespace {

// One load on its way through reading and decoding.
struct Load {
  GObjectPtr<GCancellable> cancellable;
  int size = 0;
  std::function<void(GdkPixbuf*)> done;
  GObjectPtr<GInputStream> stream;
};

// Hands the outcome over unless the load was called off.
void finish(Load* load, GdkPixbuf* picture) {
  // GIO also completes cancelled operations, so a cancelled load still arrives here: its callback
  // is skipped, but the Load is freed all the same.
  if (!g_cancellable_is_cancelled(load->cancellable.get()) && load->done) {
    load->done(picture);
  }
  delete load;
}

void decoded(GObject*, GAsyncResult* result, gpointer data) {
  auto* load = static_cast<Load*>(data);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_stream_finish(result, &error);
  g_clear_error(&error);
  finish(load, picture);
  // The callback only borrowed the picture, so this reference is dropped after finish() has
  // returned.
  if (picture != nullptr) {
    g_object_unref(picture);
  }
}

void opened(GObject* source, GAsyncResult* result, gpointer data) {
  auto* load = static_cast<Load*>(data);
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read_finish(G_FILE(source), result, &error);
  g_clear_error(&error);
  if (stream == nullptr || g_cancellable_is_cancelled(load->cancellable.get())) {
    if (stream != nullptr) {
      g_object_unref(stream);
    }
    finish(load, nullptr);
    return;
  }
  load->stream = GObjectPtr<GInputStream>(G_INPUT_STREAM(stream));
  gdk_pixbuf_new_from_stream_at_scale_async(load->stream.get(), load->size, load->size, TRUE,
                                            load->cancellable.get(), decoded, load);
}

}  // namespace

PixbufThumbnails::PixbufThumbnails() : cancellable_(g_cancellable_new()) {}

PixbufThumbnails::~PixbufThumbnails() {
  cancel();
}

void PixbufThumbnails::load(const std::string& file, int size,
                            std::function<void(GdkPixbuf*)> done) {
  auto* load = new Load{cancellable_, size, std::move(done), {}};
  GFile* target = g_file_new_for_path(file.c_str());
  g_file_read_async(target, G_PRIORITY_DEFAULT, load->cancellable.get(), opened, load);
  // The pending read keeps its own reference to the file.
  g_object_unref(target);
}

void PixbufThumbnails::cancel() {
  g_cancellable_cancel(cancellable_.get());
  // Later loads get a fresh token; the old one stays cancelled for the
  // loads that still hold it.
  cancellable_ = GObjectPtr<GCancellable>(g_cancellable_new());
}

}  // namespace corvane::platform::gtk
