#include "platform/gtk/GtkNativeWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "base/DebugLog.h"
#include "platform/gtk/ClipBox.h"
#include "platform/gtk/GtkWebView.h"

namespace corvane::platform::gtk {
namespace {

struct PixelFrame {
  int x;
  int y;
  int width;
  int height;
};

PixelFrame toPixels(const Rect& frame) {
  // One point is one pixel at the window's scale.
  return {static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
          std::max(0, static_cast<int>(std::lround(frame.width))),
          std::max(0, static_cast<int>(std::lround(frame.height)))};
}

GtkWidget* widgetOf(WebView& view) {
  auto* gtkView = dynamic_cast<GtkWebView*>(&view);
  return gtkView ? gtkView->widget() : nullptr;
}

}  // namespace

struct GtkNativeWindow::Signals {
  static void destroyed(GtkWidget*, gpointer data) {
    // Closed by the user or by GTK: the next use builds a new window.
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->fixed_ = nullptr;
    self->window_.reset();
  }
};

GtkNativeWindow::GtkNativeWindow(std::string title, int width, int height)
    : title_(std::move(title)), width_(width), height_(height) {}

GtkNativeWindow::~GtkNativeWindow() {
  if (window_) {
    GtkWindow* window = window_.get();
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_window_destroy(window);
  }
}

void GtkNativeWindow::ensureWindow() {
  if (window_) {
    return;
  }
  // GTK owns top-level windows; the extra reference keeps the pointer valid
  // until the "destroy" handler lets go of it.
  window_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_window_new()));
  gtk_window_set_title(window_.get(), title_.c_str());
  gtk_window_set_resizable(window_.get(), FALSE);
  gtk_window_set_default_size(window_.get(), width_, height_);
  GtkWidget* box = clipBoxNew(width_, height_);
  fixed_ = gtk_fixed_new();
  clipBoxSetChild(box, fixed_);
  gtk_window_set_child(window_.get(), box);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(Signals::destroyed), this);
}

GtkWindow* GtkNativeWindow::gtkWindow() {
  ensureWindow();
  return window_.get();
}

GtkWidget* GtkNativeWindow::container() {
  ensureWindow();
  return fixed_;
}

GtkWidget* GtkNativeWindow::placedWidget(WebView& view) {
  GtkWidget* widget = widgetOf(view);
  return widget && fixed_ && gtk_widget_get_parent(widget) == fixed_ ? widget : nullptr;
}

void GtkNativeWindow::addWebView(WebView& view, const Rect& frame) {
  GtkWidget* widget = widgetOf(view);
  if (!widget) {
    systemLog("corvane: only views of the GTK platform can be placed in its window");
    return;
  }
  ensureWindow();
  const PixelFrame pixels = toPixels(frame);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (parent == fixed_) {
    gtk_fixed_move(GTK_FIXED(fixed_), widget, pixels.x, pixels.y);
    // Reordering keeps the widget realized, so its page stays as it is.
    gtk_widget_insert_before(widget, fixed_, nullptr);
  } else {
    if (parent && GTK_IS_FIXED(parent)) {
      gtk_fixed_remove(GTK_FIXED(parent), widget);
    }
    gtk_fixed_put(GTK_FIXED(fixed_), widget, pixels.x, pixels.y);
  }
  gtk_widget_set_size_request(widget, pixels.width, pixels.height);
}

void GtkNativeWindow::removeWebView(WebView& view) {
  if (GtkWidget* widget = placedWidget(view)) {
    gtk_fixed_remove(GTK_FIXED(fixed_), widget);
  }
}

void GtkNativeWindow::setFrame(WebView& view, const Rect& frame) {
  if (GtkWidget* widget = placedWidget(view)) {
    const PixelFrame pixels = toPixels(frame);
    gtk_fixed_move(GTK_FIXED(fixed_), widget, pixels.x, pixels.y);
    gtk_widget_set_size_request(widget, pixels.width, pixels.height);
  }
}

void GtkNativeWindow::setHidden(WebView& view, bool hidden) {
  if (GtkWidget* widget = placedWidget(view)) {
    gtk_widget_set_visible(widget, !hidden);
  }
}

Rect GtkNativeWindow::bounds() const {
  return Rect{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
}

void GtkNativeWindow::present() {
  ensureWindow();
  gtk_window_present(window_.get());
}

bool GtkNativeWindow::saveScreenshot(const std::string& pngPath) {
  if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
    return false;
  }
  GtkWidget* content = gtk_window_get_child(window_.get());
  const int width = gtk_widget_get_width(content);
  const int height = gtk_widget_get_height(content);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.get()));
  if (!renderer || width <= 0 || height <= 0) {
    return false;
  }
  const graphene_rect_t area =
      GRAPHENE_RECT_INIT(0.f, 0.f, static_cast<float>(width), static_cast<float>(height));
  GObjectPtr<GdkPaintable> paintable(gtk_widget_paintable_new(content));
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // An empty window draws nothing at all; this keeps its picture the size of
  // the screen, transparent where no view is.
  const GdkRGBA transparent{0.f, 0.f, 0.f, 0.f};
  gtk_snapshot_append_color(snapshot, &transparent, &area);
  gdk_paintable_snapshot(paintable.get(), GDK_SNAPSHOT(snapshot), width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (!node) {
    return false;
  }
  GObjectPtr<GdkTexture> texture(gsk_renderer_render_texture(renderer, node, &area));
  gsk_render_node_unref(node);
  return texture && gdk_texture_save_to_png(texture.get(), pngPath.c_str());
}

}  // namespace corvane::platform::gtk
