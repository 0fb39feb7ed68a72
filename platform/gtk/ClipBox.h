#pragma once

#include <gtk/gtk.h>

namespace corvane::platform::gtk {

// A container of one child that is exactly as large as its size request and
// clips the child to it. A GtkFixed grows with its children's frames; put in
// a window directly, a view placed partly outside the screen (as during a
// push transition) would enlarge the window instead of being cut off.
GtkWidget* clipBoxNew(int width, int height);
// Makes `child` the box's only child, replacing any previous one.
void clipBoxSetChild(GtkWidget* box, GtkWidget* child);

}  // namespace corvane::platform::gtk
