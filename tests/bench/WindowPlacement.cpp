// Kept apart: X's headers define macros (None, Status…) that clash with
// names elsewhere.
#include "WindowPlacement.h"

#include <gdk/x11/gdkx.h>

namespace corvane::e2e {

void moveWindow(GtkWindow* window, int x, int y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!GDK_IS_X11_DISPLAY(display) || surface == nullptr) {
    return;
  }
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x, y);
  XFlush(gdk_x11_display_get_xdisplay(display));
}

}  // namespace corvane::e2e
