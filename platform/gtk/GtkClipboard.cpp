/*
 * Passes text to and from the default display's clipboard; a read travels through GTK's main loop
 * with its callback held on the heap.
 */
#include "platform/gtk/GtkClipboard.h"

#include <gtk/gtk.h>

#include <memory>

namespace corvane::platform::gtk {
namespace {

using ReadDone = std::function<void(std::optional<std::string>)>;

GdkClipboard* displayClipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gdk_display_get_clipboard(display) : nullptr;
}

void onTextRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the callback allocated in readText(), so it is freed on each path.
  std::unique_ptr<ReadDone> done(static_cast<ReadDone*>(data));
  // Null when the read failed or there is no text; the answer is then nullopt.
  char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
  std::optional<std::string> answer;
  if (text) {
    answer = std::string(text);
    g_free(text);
  }
  (*done)(std::move(answer));
}

}  // namespace

void GtkClipboard::setText(const std::string& text) {
  if (GdkClipboard* clipboard = displayClipboard()) {
    gdk_clipboard_set_text(clipboard, text.c_str());
  }
}

void GtkClipboard::readText(std::function<void(std::optional<std::string>)> done) {
  GdkClipboard* clipboard = displayClipboard();
  if (!clipboard) {
    // Without a display the answer comes before readText() returns.
    done(std::nullopt);
    return;
  }
  gdk_clipboard_read_text_async(clipboard, nullptr, onTextRead, new ReadDone(std::move(done)));
}

}  // namespace corvane::platform::gtk
