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
// Shows or hides the box's child. A hidden child is neither drawn nor
// reached by input, but keeps being laid out at the box's size: a web page
// in a hidden view lays itself out at the size it will show at.
void clipBoxShowChild(GtkWidget* box, bool shown);
// Calls `allocated` with the box's size each time it is allocated (also
// with an unchanged size). It runs inside GTK's layout: the callee must not
// change widgets there.
using ClipBoxAllocated = void (*)(int width, int height, gpointer data);
void clipBoxOnAllocate(GtkWidget* box, ClipBoxAllocated allocated, gpointer data);

}  // namespace corvane::platform::gtk
