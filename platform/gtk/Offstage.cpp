/*
 * Builds a hidden clip box around a GtkFixed layer and publishes the newest layer through one
 * shared pointer.
 */
#include "platform/gtk/Offstage.h"

#include <gtk/gtk.h>

#include "platform/gtk/ClipBox.h"

namespace corvane::platform::gtk {
namespace {

GtkWidget* current = nullptr;

}  // namespace

Offstage::Offstage()
    : box_(GObjectPtr<GtkWidget>::sink(clipBoxNew(0, 0))), layer_(gtk_fixed_new()) {
  clipBoxSetChild(box_.get(), layer_);
  clipBoxShowChild(box_.get(), false);
  current = layer_;
}

Offstage::~Offstage() {
  // Destroying an older offstage must leave a newer one's layer in place.
  if (current == layer_) {
    current = nullptr;
  }
  if (GtkWidget* holder = gtk_widget_get_parent(box_.get()); holder && GTK_IS_FIXED(holder)) {
    gtk_fixed_remove(GTK_FIXED(holder), box_.get());
  }
}

GtkWidget* Offstage::currentLayer() {
  return current;
}

}  // namespace corvane::platform::gtk
