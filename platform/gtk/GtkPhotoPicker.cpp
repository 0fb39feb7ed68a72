/*
 * Shows a page of photo thumbnails over the window and reports one choice or a cancel. show()
 * stores the files and callbacks and build() makes the page; relayout() builds it again from the
 * same stored state. A click moves its callback out, closes the page and posts the callback
 * through postUnlessGone() with alive_, so the caller's code does not run inside the GTK signal.
 */
#include "platform/gtk/GtkPhotoPicker.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "platform/gtk/ScreenOverPages.h"

namespace corvane::platform::gtk {

struct GtkPhotoPicker::Signals {
  static void cancelClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkPhotoPicker*>(data);
    auto onCancel = std::move(self->onCancel_);
    // close() clears both callbacks and replaces alive_, so the callback is moved out before it
    // and alive_ is read after it.
    self->close();
    if (onCancel) {
      postUnlessGone(self->alive_, std::move(onCancel));
    }
  }
  static void cellActivated(GtkFlowBox*, GtkFlowBoxChild* child, gpointer data) {
    auto* self = static_cast<GtkPhotoPicker*>(data);
    // Read before close() takes the grid down. Cells are appended in the order of files_, so the
    // index is also the file's; GTK gives -1 for a child that is in no box.
    const int index = gtk_flow_box_child_get_index(child);
    auto onPick = std::move(self->onPick_);
    self->close();
    if (onPick && index >= 0) {
      postUnlessGone(self->alive_,
                     [onPick = std::move(onPick), index] { onPick(static_cast<size_t>(index)); });
    }
  }
};

GtkPhotoPicker::~GtkPhotoPicker() {
  takeDown();
}

void GtkPhotoPicker::show(const std::vector<std::string>& files, std::function<void(size_t)> onPick,
                          std::function<void()> onCancel) {
  useMediaScreenStyle();
  // Showing over an open page counts as a cancel for the earlier caller, who would otherwise get
  // no answer.
  std::function<void()> replaced = page_ ? std::move(onCancel_) : nullptr;
  close();
  if (replaced) {
    postUnlessGone(alive_, std::move(replaced));
  }
  files_ = files;
  onPick_ = std::move(onPick);
  onCancel_ = std::move(onCancel);
  build();
}

void GtkPhotoPicker::build() {
  // Takes down only the page and its loads; the callbacks stay, so a rebuilt page still answers
  // the same caller.
  takeDown();
  const Rect window = window_.bounds();
  const int width = static_cast<int>(window.width);
  const Rect content = MediaScreenLayout::content(window);
  GtkWidget* page = gtk_fixed_new();
  gtk_widget_add_css_class(page, "corvane-media");
  gtk_widget_set_size_request(page, width, static_cast<int>(window.height));

  GtkWidget* cancel = nullptr;
  GtkWidget* bar = screenBar(width, "照片", "取消", "photos-cancel", &cancel);
  g_signal_connect(cancel, "clicked", G_CALLBACK(Signals::cancelClicked), this);
  gtk_fixed_put(GTK_FIXED(page), bar, 0, 0);

  GtkWidget* grid = gtk_flow_box_new();
  gtk_widget_set_name(grid, "photos-grid");
  // Rows from the top, however few there are.
  gtk_widget_set_valign(grid, GTK_ALIGN_START);
  gtk_flow_box_set_homogeneous(GTK_FLOW_BOX(grid), TRUE);
  gtk_flow_box_set_min_children_per_line(GTK_FLOW_BOX(grid), MediaScreenLayout::kGridColumns);
  gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(grid), MediaScreenLayout::kGridColumns);
  gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(grid), GTK_SELECTION_NONE);
  gtk_flow_box_set_activate_on_single_click(GTK_FLOW_BOX(grid), TRUE);
  gtk_flow_box_set_row_spacing(GTK_FLOW_BOX(grid), 0);
  gtk_flow_box_set_column_spacing(GTK_FLOW_BOX(grid), 0);
  // Cell 0 stands for all, as the grid is homogeneous.
  const Rect cell = MediaScreenLayout::gridCell(window, 0);
  // Decoded at the screen's pixel density, so that thumbnails stay sharp.
  const int pixels =
      static_cast<int>(cell.width) * std::max(1, gtk_widget_get_scale_factor(window_.container()));
  for (const std::string& file : files_) {
    GtkWidget* picture = gtk_picture_new();
    gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
    gtk_widget_set_size_request(picture, static_cast<int>(cell.width),
                                static_cast<int>(cell.height));
    gtk_flow_box_append(GTK_FLOW_BOX(grid), picture);
    // The callback holds its own reference to the picture, so the widget outlives the page if need
    // be. A picture that fails to load leaves its cell empty, and the later indexes do not shift.
    thumbnails_.load(file, pixels,
                     [shown = GObjectPtr<GtkWidget>::retain(picture)](GdkPixbuf* loaded) {
                       if (loaded == nullptr) {
                         return;
                       }
                       GdkTexture* texture = gdk_texture_new_for_pixbuf(loaded);
                       gtk_picture_set_paintable(GTK_PICTURE(shown.get()), GDK_PAINTABLE(texture));
                       // The picture keeps its own reference to the texture.
                       g_object_unref(texture);
                     });
  }
  if (files_.empty()) {
    GtkWidget* none = gtk_label_new("没有照片");
    gtk_widget_add_css_class(none, "notice");
    gtk_flow_box_append(GTK_FLOW_BOX(grid), none);
  } else {
    // Connected only when there are files: the notice is a child of the grid too, and activating
    // it would report index 0 with no file behind it.
    g_signal_connect(grid, "child-activated", G_CALLBACK(Signals::cellActivated), this);
  }
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), grid);
  gtk_widget_set_size_request(scroller, width, static_cast<int>(content.height));
  gtk_fixed_put(GTK_FIXED(page), scroller, content.x, content.y);

  // A new widget has a floating reference; page_ takes it over before the page is handed on.
  page_ = GObjectPtr<GtkWidget>::sink(page);
  putOverPages(window_, page, 0, 0);
}

void GtkPhotoPicker::relayout() {
  if (page_) {
    // The new page has a new scroller, so the grid starts at its top again.
    build();
  }
}

void GtkPhotoPicker::close() {
  takeDown();
  onPick_ = nullptr;
  onCancel_ = nullptr;
  alive_ = std::make_shared<int>(0);
}

void GtkPhotoPicker::takeDown() {
  // Loading is cancelled first, as its results are meant for the cells of the page that goes.
  thumbnails_.cancel();
  if (page_) {
    takeOffPages(page_.get());
    page_.reset();
  }
}

}  // namespace corvane::platform::gtk
