/*
 * Puts an event controller on the widget that stamps the time of each press into a value shared
 * with the watch, where lastInputMs() reads it. Releases and pointer motion leave the time as it
 * was.
 */
#include "platform/gtk/UserInputWatch.h"

#include <gtk/gtk.h>

namespace corvane::platform::gtk {
namespace {

using Shared = std::shared_ptr<std::optional<std::int64_t>>;

gboolean noteEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
      **static_cast<Shared*>(data) = g_get_monotonic_time() / 1000;
      break;
    default:
      break;
  }
  // The event goes on to the page untouched.
  return FALSE;
}

void freeShared(gpointer data, GClosure*) {
  delete static_cast<Shared*>(data);
}

}  // namespace

UserInputWatch::UserInputWatch(GtkWidget* widget) : widget_(widget) {
  GtkEventController* controller = gtk_event_controller_legacy_new();
  // Capture: seen on the way down, before the web view handles it.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  // The handler owns a heap copy of the shared pointer, which freeShared() deletes along with the
  // closure.
  g_signal_connect_data(controller, "event", G_CALLBACK(noteEvent), new Shared(lastInputMs_),
                        freeShared, GConnectFlags(0));
  gtk_widget_add_controller(widget_, controller);
  controller_ = controller;
}

// The widget must still be alive here, since it owns the controller being removed.
UserInputWatch::~UserInputWatch() {
  gtk_widget_remove_controller(widget_, GTK_EVENT_CONTROLLER(controller_));
}

}  // namespace corvane::platform::gtk
