#pragma once

#include <gtk/gtk.h>

namespace corvane::e2e {

// Moves a shown top-level window to (x, y) of the screen. Only under X,
// where a window without a window manager cannot be placed otherwise;
// elsewhere the window stays where it is.
void moveWindow(GtkWindow* window, int x, int y);

}  // namespace corvane::e2e
