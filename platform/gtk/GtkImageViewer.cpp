/*
 * Shows a list of pictures as a scrolling grid or as a pager turned by dragging, with start_ as
 * the current picture. build() makes the page from images_, start_ and layout_, and starts one
 * asynchronous load for each picture. show(), relayout() and a tap on a grid cell all go through
 * it. Loads and posted answers are tied to alive_, which close() replaces, so results that come
 * after a close are dropped.
 */
#include "platform/gtk/GtkImageViewer.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "platform/gtk/ScreenOverPages.h"

namespace corvane::platform::gtk {
namespace {

// A picture whose file is on its way: filled in when it arrives, unless
// the screen was taken down meanwhile.
struct Loading {
  // Expires when close() replaces the token or the viewer is destroyed.
  std::weak_ptr<int> alive;
  // A reference of its own: a relayout() drops the page but keeps the token, so a load may still
  // finish for a picture no longer shown.
  GObjectPtr<GtkWidget> picture;
};

void loaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Loading> loading(static_cast<Loading*>(data));
  char* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const bool read =
      g_file_load_contents_finish(G_FILE(source), result, &contents, &length, nullptr, &error);
  g_clear_error(&error);
  // Nothing has taken over the buffer yet, so it is freed here; after a failed read it is null,
  // which g_free accepts.
  if (loading->alive.expired()) {
    g_free(contents);
    return;
  }
  GdkTexture* texture = nullptr;
  if (read) {
    // Hands the buffer to the GBytes, which frees it; no g_free may follow.
    GBytes* bytes = g_bytes_new_take(contents, length);
    // Null when the data is not an image GTK can decode, which ends in the same branch as a failed
    // read.
    texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
  }
  if (texture != nullptr) {
    gtk_picture_set_paintable(GTK_PICTURE(loading->picture.get()), GDK_PAINTABLE(texture));
    g_object_unref(texture);
  } else {
    gtk_picture_set_alternative_text(GTK_PICTURE(loading->picture.get()), "图片加载失败");
  }
}

constexpr unsigned kTurnMs = 250;
// How far a drag must go to turn the page, in points.
constexpr double kSwipeDistance = 40;

// The prefixes are matched in lower case only; any other string is opened as a local path.
bool isAddress(const std::string& image) {
  return image.starts_with("http://") || image.starts_with("https://");
}

}  // namespace

struct GtkImageViewer::Signals {
  static void backClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkImageViewer*>(data);
    // Saved before close() clears it, and posted afterwards under the token that close() creates.
    auto onClose = std::move(self->onClose_);
    self->close();
    if (onClose) {
      postUnlessGone(self->alive_, std::move(onClose));
    }
  }
  // A drag across the picture turns the page: leftwards to the next one,
  // rightwards to the one before.
  static void dragEnded(GtkGestureDrag*, double offsetX, double, gpointer data) {
    auto* self = static_cast<GtkImageViewer*>(data);
    // With three pictures and start_ at 0, an offset of -40 turns to the second and one of -30
    // does nothing. Adding to start_ rather than subtracting from size() keeps the test right for
    // an empty list, where size() - 1 would wrap around.
    if (offsetX <= -kSwipeDistance && self->start_ + 1 < self->images_.size()) {
      self->turnTo(self->start_ + 1, GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT);
    } else if (offsetX >= kSwipeDistance && self->start_ > 0) {
      self->turnTo(self->start_ - 1, GTK_STACK_TRANSITION_TYPE_SLIDE_RIGHT);
    }
  }
  static void cellActivated(GtkFlowBox*, GtkFlowBoxChild* child, gpointer data) {
    auto* self = static_cast<GtkImageViewer*>(data);
    // Cells are appended in the order of images_, so the cell's index is the picture's. The switch
    // to the pager is kept in layout_, so a later relayout() does not go back to the grid.
    self->start_ = static_cast<size_t>(gtk_flow_box_child_get_index(child));
    self->layout_ = Layout::Pager;
    // Rebuilt from the main loop: the tapped cell must outlive its handler.
    postUnlessGone(self->alive_, [self] { self->build(); });
  }
};

GtkImageViewer::~GtkImageViewer() {
  takeDown();
}

void GtkImageViewer::show(const std::vector<std::string>& images, size_t start, Layout layout,
                          std::function<void()> onClose) {
  useMediaScreenStyle();
  // A viewer replaced while still up has its owner told that it closed, through a post made after
  // close() so that the new token covers it.
  std::function<void()> replaced = page_ ? std::move(onClose_) : nullptr;
  close();
  if (replaced) {
    postUnlessGone(alive_, std::move(replaced));
  }
  images_ = images;
  // A start past the end falls back to the first picture: 5 with three images becomes 0.
  start_ = start < images.size() ? start : 0;
  layout_ = layout;
  onClose_ = std::move(onClose);
  build();
}

GtkWidget* GtkImageViewer::pictureOf(const std::string& image) {
  GtkWidget* picture = gtk_picture_new();
  gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
  GFile* file =
      isAddress(image) ? g_file_new_for_uri(image.c_str()) : g_file_new_for_path(image.c_str());
  // The load holds the picture's first reference, and the container adds its own when the caller
  // inserts it. The result is delivered by the main loop, so it cannot arrive before the caller
  // has done so.
  g_file_load_contents_async(file, nullptr, loaded,
                             new Loading{alive_, GObjectPtr<GtkWidget>::sink(picture)});
  g_object_unref(file);
  return picture;
}

void GtkImageViewer::build() {
  takeDown();
  const Rect window = window_.bounds();
  const int width = static_cast<int>(window.width);
  const Rect content = MediaScreenLayout::content(window);
  GtkWidget* page = gtk_fixed_new();
  gtk_widget_add_css_class(page, "corvane-media");
  gtk_widget_set_size_request(page, width, static_cast<int>(window.height));

  GtkWidget* back = nullptr;
  GtkWidget* bar = screenBar(width, "图片", "返回", "viewer-back", &back);
  // The bar owns this label; it is kept so that turning a page can rewrite the count.
  title_ = gtk_center_box_get_center_widget(GTK_CENTER_BOX(bar));
  g_signal_connect(back, "clicked", G_CALLBACK(Signals::backClicked), this);
  gtk_fixed_put(GTK_FIXED(page), bar, 0, 0);

  GtkWidget* body = nullptr;
  if (layout_ == Layout::Grid) {
    GtkWidget* grid = gtk_flow_box_new();
    gtk_widget_set_name(grid, "viewer-grid");
    // Rows from the top, however few there are.
    gtk_widget_set_valign(grid, GTK_ALIGN_START);
    gtk_flow_box_set_homogeneous(GTK_FLOW_BOX(grid), TRUE);
    gtk_flow_box_set_min_children_per_line(GTK_FLOW_BOX(grid), MediaScreenLayout::kGridColumns);
    gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(grid), MediaScreenLayout::kGridColumns);
    gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(grid), GTK_SELECTION_NONE);
    gtk_flow_box_set_activate_on_single_click(GTK_FLOW_BOX(grid), TRUE);
    // The cells share one size, so the first cell's rectangle serves for the whole grid.
    const Rect cell = MediaScreenLayout::gridCell(window, 0);
    for (const std::string& image : images_) {
      GtkWidget* picture = pictureOf(image);
      gtk_widget_set_size_request(picture, static_cast<int>(cell.width),
                                  static_cast<int>(cell.height));
      gtk_flow_box_append(GTK_FLOW_BOX(grid), picture);
    }
    g_signal_connect(grid, "child-activated", G_CALLBACK(Signals::cellActivated), this);
    body = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(body), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(body), grid);
  } else {
    pager_ = gtk_stack_new();
    gtk_widget_set_name(pager_, "viewer-pager");
    gtk_stack_set_transition_duration(GTK_STACK(pager_), kTurnMs);
    for (const std::string& image : images_) {
      GtkWidget* picture = pictureOf(image);
      gtk_widget_set_hexpand(picture, TRUE);
      gtk_widget_set_vexpand(picture, TRUE);
      gtk_stack_add_child(GTK_STACK(pager_), picture);
    }
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-end", G_CALLBACK(Signals::dragEnded), this);
    gtk_widget_add_controller(pager_, GTK_EVENT_CONTROLLER(drag));
    // Without a transition, so that a rebuild shows the current picture at once instead of sliding
    // to it. With no pictures this does nothing.
    turnTo(start_, GTK_STACK_TRANSITION_TYPE_NONE);
    body = pager_;
  }
  gtk_widget_set_size_request(body, width, static_cast<int>(content.height));
  gtk_fixed_put(GTK_FIXED(page), body, content.x, content.y);

  page_ = GObjectPtr<GtkWidget>::sink(page);
  putOverPages(window_, page, 0, 0);
  // Needed for the grid and for an empty pager, where turnTo() has not set the title.
  updateTitle();
}

// Finds the page by walking the stack's children, which stand in the order of images_. start_ and
// the title change only once the page is found, so an index past the end leaves the viewer as it
// was.
void GtkImageViewer::turnTo(size_t index, int transition) {
  GtkWidget* page = gtk_widget_get_first_child(pager_);
  for (size_t i = 0; page != nullptr && i < index; ++i) {
    page = gtk_widget_get_next_sibling(page);
  }
  if (page == nullptr) {
    return;
  }
  start_ = index;
  gtk_stack_set_transition_type(GTK_STACK(pager_), static_cast<GtkStackTransitionType>(transition));
  gtk_stack_set_visible_child(GTK_STACK(pager_), page);
  updateTitle();
}

void GtkImageViewer::updateTitle() {
  if (title_ == nullptr) {
    return;
  }
  std::string text = "图片";
  // The count starts at one: start_ 1 of three pictures gives "图片 2/3". The grid and a single
  // picture show the plain title.
  if (pager_ != nullptr && images_.size() > 1) {
    text += " " + std::to_string(start_ + 1) + "/" + std::to_string(images_.size());
  }
  gtk_label_set_text(GTK_LABEL(title_), text.c_str());
}

// Keeps the current picture and layout but loads the files again, as build() makes new widgets.
void GtkImageViewer::relayout() {
  if (page_) {
    build();
  }
}

void GtkImageViewer::close() {
  takeDown();
  onClose_ = nullptr;
  // The old token dies here, and with it the claim of running loads and of answers posted earlier.
  alive_ = std::make_shared<int>(0);
}

void GtkImageViewer::takeDown() {
  if (page_) {
    if (pager_ != nullptr) {
      g_signal_handlers_disconnect_by_data(pager_, this);
    }
    takeOffPages(page_.get());
    page_.reset();
  }
  // Both belonged to the page. A null pager_ also tells updateTitle() that no pager is up, so it
  // must not outlast a change to the grid.
  title_ = pager_ = nullptr;
}

}  // namespace corvane::platform::gtk
