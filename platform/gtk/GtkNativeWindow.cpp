/*
 * Keeps the engine's screen in a GtkWindow that is built on demand, and built again after it was
 * closed. ensureWindow() nests the widgets: the window holds a clip box, the clip box holds the
 * GtkFixed in which root_ places its views. Sizes travel both ways: setSize() changes width_ and
 * height_ and asks GTK to follow, while an allocation by GTK goes through contentAllocated() and
 * an idle call to reportSize(), which updates the same two fields and calls onResized. Several GTK
 * callbacks hold a plain pointer to this object, so the destructor removes the size report and the
 * shake before it destroys the window.
 */
#include "platform/gtk/GtkNativeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtk/gtk.h>

#include "base/DebugLog.h"
#include "platform/gtk/ClipBox.h"
#include "platform/gtk/GtkWebView.h"

namespace corvane::platform::gtk {
namespace {

// A GTK callback gets a single data pointer, so the window and the direction travel together. The
// window is borrowed, not owned.
struct TurnRequest {
  GtkNativeWindow* window;
  GtkNativeWindow::Turn turn;
};

GtkShortcut* turnShortcut(guint key, GtkNativeWindow::Turn turn, GtkNativeWindow* window) {
  // The action owns its request: GTK frees it with the shortcut.
  GtkShortcutAction* action = gtk_callback_action_new(
      [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
        const auto* request = static_cast<TurnRequest*>(data);
        if (request->window->onTurnRequested) {
          request->window->onTurnRequested(request->turn);
        }
        // The key counts as handled even with no onTurnRequested set, so it does not go on to the
        // focused widget.
        return TRUE;
      },
      new TurnRequest{window, turn}, [](gpointer data) { delete static_cast<TurnRequest*>(data); });
  return gtk_shortcut_new(gtk_keyval_trigger_new(key, GDK_CONTROL_MASK), action);
}

GtkShortcut* windowShortcut(guint key, GdkModifierType modifiers, GtkShortcutFunc callback,
                            GtkNativeWindow* window) {
  // No destroy function: the data is the window object itself, which the shortcut must not free.
  return gtk_shortcut_new(gtk_keyval_trigger_new(key, modifiers),
                          gtk_callback_action_new(callback, window, nullptr));
}

// How long a size asked for by setSize() may take to arrive before the
// window's own size counts again (a window manager may refuse it).
constexpr long long kRequestedSizeWaitUs = 2000000;

}  // namespace

// Nested in the class so that a plain GTK callback can reach the private fields.
struct GtkNativeWindow::Signals {
  static void destroyed(GtkWidget*, gpointer data) {
    // Closed by the user or by GTK: the next use builds a new window.
    auto* self = static_cast<GtkNativeWindow*>(data);
    // Both widgets go with the window, so the pointers are cleared here. width_ and height_ stay,
    // and the next window opens at the last size.
    self->fixed_ = nullptr;
    self->clip_ = nullptr;
    if (self->reportIdle_ != 0) {
      g_source_remove(self->reportIdle_);
      self->reportIdle_ = 0;
    }
    // The content's tick callbacks end with it.
    self->shakeTick_ = 0;
    // An empty window_ is what tells ensureWindow() to build again.
    self->window_.reset();
  }
};

// The sizes are read from options_, since the parameter has been moved from by then. The root gets
// functions rather than values, so it finds the current container and bounds after a window was
// built anew.
GtkNativeWindow::GtkNativeWindow(WindowOptions options)
    : options_(std::move(options)),
      width_(options_.width),
      height_(options_.height),
      root_([this] { return container(); }, [this] { return bounds(); }) {}

GtkNativeWindow::~GtkNativeWindow() {
  stopShaking();
  if (reportIdle_ != 0) {
    g_source_remove(reportIdle_);
  }
  if (window_) {
    GtkWindow* window = window_.get();
    // Disconnected before the window is destroyed, so that the "destroy" handler does not run on
    // an object that is itself being taken apart.
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_window_destroy(window);
  }
}

void GtkNativeWindow::ensureWindow() {
  // window_ is set before the rest is built, so a container() call made during the building
  // returns here instead of starting a second window.
  if (window_) {
    return;
  }
  // GTK owns top-level windows; the extra reference keeps the pointer valid
  // until the "destroy" handler lets go of it.
  window_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_window_new()));
  gtk_window_set_title(window_.get(), options_.title.c_str());
  gtk_window_set_resizable(window_.get(), options_.resizable ? TRUE : FALSE);
  // Taken from width_ and height_, not from the options, so that a setSize() made before the
  // window existed counts.
  gtk_window_set_default_size(window_.get(), width_, height_);
  // A window that may be resized only keeps its minimum size; the content
  // then fills whatever size the user gives it.
  clip_ = options_.resizable ? clipBoxNew(options_.minWidth, options_.minHeight)
                             : clipBoxNew(width_, height_);
  clipBoxOnAllocate(
      clip_,
      [](int width, int height, gpointer data) {
        static_cast<GtkNativeWindow*>(data)->contentAllocated(width, height);
      },
      this);
  fixed_ = gtk_fixed_new();
  clipBoxSetChild(clip_, fixed_);
  if (!offstage_) {
    offstage_ = std::make_unique<Offstage>();
  } else if (GtkWidget* old = gtk_widget_get_parent(offstage_->widget());
             old && GTK_IS_FIXED(old)) {
    // A widget can have one parent only, so the offstage area has to leave the old container
    // before it is put into the new one.
    gtk_fixed_remove(GTK_FIXED(old), offstage_->widget());
  }
  gtk_fixed_put(GTK_FIXED(fixed_), offstage_->widget(), 0, 0);
  gtk_window_set_child(window_.get(), clip_);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(Signals::destroyed), this);
  addShortcuts();
  applyIcon();
  if (options_.fullscreen) {
    gtk_window_fullscreen(window_.get());
  }
  // A window built anew after the old one was closed shows the same tree.
  root_.layerReplaced();
}

void GtkNativeWindow::applyIcon() {
  if (options_.iconName.empty()) {
    return;
  }
  // GTK 4 names window icons by theme name only; the widget's own picture
  // is found through a folder added to the theme's search path.
  if (!options_.iconFolder.empty()) {
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    gtk_icon_theme_add_search_path(theme, options_.iconFolder.c_str());
  }
  gtk_window_set_icon_name(window_.get(), options_.iconName.c_str());
}

void GtkNativeWindow::addShortcuts() {
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  // Seen before the focused widget (a web view) can take the keys.
  gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
  auto* controller = GTK_SHORTCUT_CONTROLLER(shortcuts);
  gtk_shortcut_controller_add_shortcut(controller,
                                       turnShortcut(GDK_KEY_Right, Turn::Clockwise, this));
  gtk_shortcut_controller_add_shortcut(controller,
                                       turnShortcut(GDK_KEY_Left, Turn::CounterClockwise, this));
  gtk_shortcut_controller_add_shortcut(controller,
                                       windowShortcut(
                                           GDK_KEY_F11, GdkModifierType(0),
                                           [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                                             auto* self = static_cast<GtkNativeWindow*>(data);
                                             self->setFullscreen(!self->isFullscreen());
                                             return TRUE;
                                           },
                                           this));
  gtk_shortcut_controller_add_shortcut(
      controller, windowShortcut(
                      GDK_KEY_q, GDK_CONTROL_MASK,
                      [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                        auto* self = static_cast<GtkNativeWindow*>(data);
                        // With nobody to answer, FALSE lets the key go on to the focused widget.
                        // The handler is looked up again in the idle call, as it may have been
                        // cleared in between.
                        if (!self->onQuitRequested) {
                          return FALSE;
                        }
                        // The quit may end the window; it runs after this key.
                        g_idle_add_once(
                            [](gpointer window) {
                              auto* target = static_cast<GtkNativeWindow*>(window);
                              if (target->onQuitRequested) {
                                target->onQuitRequested();
                              }
                            },
                            self);
                        return TRUE;
                      },
                      this));
  gtk_widget_add_controller(GTK_WIDGET(window_.get()), shortcuts);
}

void GtkNativeWindow::setFullscreen(bool fullscreen) {
  ensureWindow();
  if (fullscreen) {
    gtk_window_fullscreen(window_.get());
  } else {
    gtk_window_unfullscreen(window_.get());
  }
}

bool GtkNativeWindow::isFullscreen() {
  // Even asking builds the window when there is none yet.
  ensureWindow();
  return gtk_window_is_fullscreen(window_.get()) != FALSE;
}

// bounds() gives the new size at once, and onResized is not called for it: when the allocation
// arrives it equals width_ and height_. Without a window only the fields change, and
// ensureWindow() uses them later.
void GtkNativeWindow::setSize(int width, int height) {
  width_ = width;
  height_ = height;
  requested_ = std::make_pair(width, height);
  requestedAtUs_ = g_get_monotonic_time();
  if (window_) {
    if (!options_.resizable) {
      // The clip box of a fixed-size window was made with the old size as its minimum, which would
      // keep the window from getting smaller.
      gtk_widget_set_size_request(clip_, width_, height_);
    }
    gtk_window_set_default_size(window_.get(), width_, height_);
  }
}

void GtkNativeWindow::contentAllocated(int width, int height) {
  allocatedWidth_ = width;
  allocatedHeight_ = height;
  if (requested_ && *requested_ == std::make_pair(width, height)) {
    requested_.reset();
  }
  // One idle call serves a whole run of allocations, since reportSize() reads the latest size when
  // it runs. An allocation that matches the known size needs no report.
  if (reportIdle_ == 0 && (width != width_ || height != height_)) {
    reportIdle_ = g_idle_add_once(
        [](gpointer data) {
          auto* self = static_cast<GtkNativeWindow*>(data);
          // Cleared before the report, because onResized may lead to a new allocation, which must
          // be able to queue its own idle call.
          self->reportIdle_ = 0;
          self->reportSize();
        },
        this);
  }
}

void GtkNativeWindow::reportSize() {
  const int width = allocatedWidth_;
  const int height = allocatedHeight_;
  // Compared again, as a setSize() or a further allocation since the idle call was queued may have
  // made the sizes equal.
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) {
    return;
  }
  // Until the size asked for arrives, allocations at the old size are the
  // window catching up, not the user resizing.
  if (requested_) {
    // For example, at 320 by 480 setSize(480, 320) is called and one more allocation of 320 by 480
    // comes in. It differs from width_ and height_, but within the two seconds it is dropped here,
    // so the old size does not overwrite the new one. After that time the request is given up and
    // the allocated size wins.
    if (g_get_monotonic_time() - requestedAtUs_ < kRequestedSizeWaitUs) {
      return;
    }
    requested_.reset();
  }
  // Stored before the call, so that bounds() already agrees with the size handed to onResized.
  width_ = width;
  height_ = height;
  if (onResized) {
    onResized(width, height);
  }
}

void GtkNativeWindow::shake() {
  ensureWindow();
  ++shakesStarted_;
  // A shake under way is not restarted, and an unmapped container has no running frame clock to
  // move it. The call is counted in both cases.
  if (shakeTick_ != 0 || !gtk_widget_get_mapped(fixed_)) {
    return;
  }
  shakeStartUs_ = g_get_monotonic_time();
  shakeTick_ = gtk_widget_add_tick_callback(
      fixed_,
      [](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
        auto* self = static_cast<GtkNativeWindow*>(data);
        constexpr double kDurationUs = 250000;
        constexpr double kSwingsPerSecond = 16;
        constexpr double kAmplitude = 8;
        const double elapsed = static_cast<double>(g_get_monotonic_time() - self->shakeStartUs_);
        // The last tick puts the margin back to 0 and clears the id, which is what isShaking()
        // looks at. Returning G_SOURCE_REMOVE ends the callback, so stopShaking() must not find
        // the old id.
        if (elapsed >= kDurationUs) {
          gtk_widget_set_margin_start(widget, 0);
          self->shakeTick_ = 0;
          return G_SOURCE_REMOVE;
        }
        // The content sits inside a box of the screen's size, so a margin
        // moves it to the right; it swings out and back, fading.
        const double swing = std::abs(std::sin(elapsed / 1e6 * kSwingsPerSecond * G_PI));
        const double fade = 1.0 - elapsed / kDurationUs;
        gtk_widget_set_margin_start(widget, static_cast<int>(kAmplitude * swing * fade + 0.5));
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
}

void GtkNativeWindow::stopShaking() {
  if (shakeTick_ != 0 && fixed_ != nullptr) {
    gtk_widget_remove_tick_callback(fixed_, shakeTick_);
    // A shake cut short would otherwise leave the content shifted.
    gtk_widget_set_margin_start(fixed_, 0);
  }
  shakeTick_ = 0;
}

GtkWindow* GtkNativeWindow::gtkWindow() {
  ensureWindow();
  return window_.get();
}

GtkWidget* GtkNativeWindow::container() {
  ensureWindow();
  return fixed_;
}

GtkNativeView* GtkNativeWindow::nodeOf(WebView& view) {
  auto* gtkView = dynamic_cast<GtkWebView*>(&view);
  return gtkView ? &gtkView->node() : nullptr;
}

void GtkNativeWindow::addWebView(WebView& view, const Rect& frame) {
  GtkNativeView* node = nodeOf(view);
  if (!node) {
    systemLog("corvane: only views of the GTK platform can be placed in its window");
    return;
  }
  // The frame is set first, so the view enters the tree at its new place.
  node->setFrame(frame);
  root_.addChild(*node);
}

void GtkNativeWindow::removeWebView(WebView& view) {
  // A view nested under another node is left where it is; only direct children of the root are
  // removed.
  if (GtkNativeView* node = nodeOf(view); node && node->parent() == &root_) {
    root_.removeChild(*node);
  }
}

void GtkNativeWindow::setFrame(WebView& view, const Rect& frame) {
  if (GtkNativeView* node = nodeOf(view)) {
    node->setFrame(frame);
  }
}

void GtkNativeWindow::setHidden(WebView& view, bool hidden) {
  if (GtkNativeView* node = nodeOf(view)) {
    node->setHidden(hidden);
  }
}

Rect GtkNativeWindow::bounds() const {
  return Rect{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
}

void GtkNativeWindow::present() {
  ensureWindow();
  gtk_window_present(window_.get());
}

void GtkNativeWindow::afterFrames(int frames, std::function<void()> done) {
  // Without a mapped window no tick would come, so done runs here, before afterFrames() returns.
  if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_.get())) || frames <= 0) {
    done();
    return;
  }
  struct Wait {
    int framesLeft;
    std::function<void()> done;
  };
  // GTK frees the wait with the callback, also when the window goes first.
  gtk_widget_add_tick_callback(
      GTK_WIDGET(window_.get()),
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* wait = static_cast<Wait*>(data);
        // With frames at 2 the first tick leaves 1 and waits on, the second leaves 0 and calls
        // done. If the window is destroyed earlier, the wait is freed and done is not called.
        if (--wait->framesLeft > 0) {
          return G_SOURCE_CONTINUE;
        }
        wait->done();
        return G_SOURCE_REMOVE;
      },
      new Wait{frames, std::move(done)}, [](gpointer data) { delete static_cast<Wait*>(data); });
}

GObjectPtr<GdkTexture> GtkNativeWindow::renderContent() {
  if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
    return {};
  }
  GtkWidget* content = gtk_window_get_child(window_.get());
  const int width = gtk_widget_get_width(content);
  const int height = gtk_widget_get_height(content);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.get()));
  if (!renderer || width <= 0 || height <= 0) {
    return {};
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
  // This uses up the snapshot, so it needs no release of its own, on the failing path either.
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (!node) {
    return {};
  }
  GObjectPtr<GdkTexture> texture(gsk_renderer_render_texture(renderer, node, &area));
  // Render nodes are not GObjects and have their own unref; the texture stays valid without the
  // node.
  gsk_render_node_unref(node);
  return texture;
}

bool GtkNativeWindow::saveScreenshot(const std::string& pngPath) {
  GObjectPtr<GdkTexture> texture = renderContent();
  return texture && gdk_texture_save_to_png(texture.get(), pngPath.c_str());
}

bool GtkNativeWindow::showsOneColour() {
  GObjectPtr<GdkTexture> texture = renderContent();
  if (!texture) {
    // No picture counts as one colour, so a caller waiting for content keeps waiting.
    return true;
  }
  const int width = gdk_texture_get_width(texture.get());
  const int height = gdk_texture_get_height(texture.get());
  // The download writes four bytes a pixel with no padding between rows, so the buffer can be read
  // as one run of 32-bit words. A 320 by 480 picture has a stride of 1280 and 153600 words.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<guchar> pixels(stride * static_cast<size_t>(height));
  gdk_texture_download(texture.get(), pixels.data(), stride);
  const auto* words = reinterpret_cast<const uint32_t*>(pixels.data());
  const size_t count = pixels.size() / 4;
  // words[0] exists, since renderContent() gives no texture for an empty area. Whole words are
  // compared, so a difference in alpha alone counts too.
  return std::all_of(words, words + count, [first = words[0]](uint32_t w) { return w == first; });
}

}  // namespace corvane::platform::gtk
