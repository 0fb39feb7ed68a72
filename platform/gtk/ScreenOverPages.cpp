/*
 * Stacks screens on a window's GtkFixed container and builds the parts they share. putOverPages()
 * makes the widget the container's last child, which GTK draws above its siblings, and
 * takeOffPages() removes it again. postUnlessGone() defers an answer to an idle callback, so a
 * screen can be torn down after its button's handler has returned. screenBar() sets CSS classes
 * that get their look from the sheet useMediaScreenStyle() installs.
 */
#include "platform/gtk/ScreenOverPages.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/PictureScreenLayout.h"

namespace corvane::platform::gtk {
namespace {

constexpr const char* kStyle = R"CSS(
.corvane-media { background-color: #000000; }
.corvane-media-bar { background-color: #000000; }
.corvane-media-bar button { color: #ffffff; background: none; border: none;
  box-shadow: none; font-size: 15px; padding: 0; min-width: 0; min-height: 0; }
.corvane-media-bar label.title { color: #ffffff; font-size: 17px; }
.corvane-media label.notice { color: #bbbbbb; }
.corvane-shutter { background: #ffffff; border: 4px solid #888888; border-radius: 32px;
  min-width: 0; min-height: 0; padding: 0; box-shadow: none; }
.corvane-shutter.recording { background: #e02020; }
.corvane-media-list row { color: #ffffff; border-bottom: 1px solid #333333; padding: 0 10px; }
.corvane-media-list { background-color: #000000; }
.corvane-media-list row:selected { background-color: #1f4f99; }
.corvane-media label.title { color: #ffffff; font-size: 20px; }
.corvane-media-control { color: #ffffff; background: #333333; border: none; box-shadow: none;
  border-radius: 6px; font-size: 15px; min-width: 0; min-height: 0; padding: 0; }
)CSS";

}  // namespace

void putOverPages(GtkNativeWindow& window, GtkWidget* widget, double x, double y) {
  GtkWidget* container = window.container();
  // A GTK widget has one parent at a time, so one that is already placed must leave its container
  // before it is put again.
  if (GtkWidget* parent = gtk_widget_get_parent(widget); parent != nullptr) {
    gtk_fixed_remove(GTK_FIXED(parent), widget);
  }
  gtk_fixed_put(GTK_FIXED(container), widget, x, y);
  // Modal: above every view placed so far.
  gtk_widget_insert_before(widget, container, nullptr);
}

void takeOffPages(GtkWidget* widget) {
  if (widget == nullptr) {
    return;
  }
  // A widget with no parent, or with a parent of another kind, is left alone. Removal drops the
  // container's reference, which destroys a widget that nobody else holds.
  if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), widget);
  }
}

void postUnlessGone(std::weak_ptr<int> alive, std::function<void()> action) {
  struct Pending {
    std::weak_ptr<int> alive;
    std::function<void()> action;
  };
  // The token is tested when the callback runs, not when it is posted, so an owner that dies in
  // between is noticed. The destroy notify frees Pending after the callback has returned, which
  // keeps the action valid while it runs.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Pending*>(data);
        if (!job->alive.expired() && job->action) {
          job->action();
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{std::move(alive), std::move(action)},
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

GtkWidget* screenBar(int width, const char* title, const char* button, const char* name,
                     GtkWidget** buttonOut) {
  GtkWidget* bar = gtk_center_box_new();
  gtk_widget_add_css_class(bar, "corvane-media-bar");
  gtk_widget_set_size_request(bar, width, static_cast<int>(MediaScreenLayout::kBarHeight));
  GtkWidget* label = gtk_label_new(title);
  gtk_widget_add_css_class(label, "title");
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(bar), label);
  GtkWidget* back = gtk_button_new_with_label(button);
  gtk_widget_set_name(back, name);
  gtk_widget_set_size_request(back, static_cast<int>(MediaScreenLayout::kButtonWidth),
                              static_cast<int>(MediaScreenLayout::kBarHeight));
  // The bar owns the button from here on; the pointer handed out is borrowed and lasts as long as
  // the bar keeps the button.
  gtk_center_box_set_start_widget(GTK_CENTER_BOX(bar), back);
  *buttonOut = back;
  return bar;
}

void useMediaScreenStyle() {
  installStyleOnce(kStyle);
}

}  // namespace corvane::platform::gtk
