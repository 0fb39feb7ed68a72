#pragma once

#include <functional>
#include <string>

#include "platform/gtk/GObjectPtr.h"

typedef struct _GCancellable GCancellable;
typedef struct _GdkPixbuf GdkPixbuf;

namespace corvane::platform::gtk {

// Pictures scaled down for a grid. Files are read and decoded on GIO's
// worker threads, so a large or slow file never holds up the main loop;
// each result comes back on the main context.
class PixbufThumbnails {
 public:
  PixbufThumbnails();
  ~PixbufThumbnails();
  PixbufThumbnails(const PixbufThumbnails&) = delete;
  PixbufThumbnails& operator=(const PixbufThumbnails&) = delete;

  // Loads `file` scaled to fit `size` × `size` pixels, keeping its
  // proportions. `done` receives the picture (borrowed for the call), or
  // null when the file is not a readable picture. It is never called after
  // cancel() or after this loader is gone.
  void load(const std::string& file, int size, std::function<void(GdkPixbuf*)> done);
  // Drops every load still under way.
  void cancel();

 private:
  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace corvane::platform::gtk
