/*
 * Builds three full-window GTK pages, a recorder, a scanner with a live grey preview and a form
 * for typing a code, and passes taps on them to callbacks. Each show method closes what was up,
 * makes a fresh alive_ token, places widgets in rectangles computed by a layout type and puts the
 * page on top of the window's container. The setters then change widgets through raw pointers that
 * are null while no page holds them. Taps are queued on the main loop with a weak reference to the
 * token, so close(), which drops it, also cancels taps still waiting. Scanner and form share one
 * page_, so showing either replaces the other.
 */
#include "platform/gtk/GtkMediaScreens.h"

#include <gtk/gtk.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/MediaScreenLayout.h"

namespace corvane::platform::gtk {
namespace {

// The black label rule for the confirm and plain buttons has to stay below the white one for whole
// pages: both selectors are equally specific, so the later one wins.
constexpr const char* kStyle = R"CSS(
.corvane-media-page { background-color: #1c1c1c; }
.corvane-media-black { background-color: #000000; }
.corvane-media-band { background-color: rgba(0, 0, 0, 0.7); }
.corvane-media-page label, .corvane-media-black label { color: #ffffff; }
.corvane-media-bar { background-color: #000000; }
.corvane-media-flat { color: #ffffff; background: none; border: none; box-shadow: none;
  font-size: 15px; padding: 0; min-width: 0; min-height: 0; }
.corvane-media-toolbar { background-color: #000000; }
.corvane-media-time { font-size: 30px; }
.corvane-media-light { background-color: #444444; border-radius: 8px; }
.corvane-media-light.lit { background-color: #ff2020; }
.corvane-media-button { font-size: 16px; }
.corvane-media-confirm label, .corvane-media-button label { color: #000000; }
)CSS";

// A tap's action runs from the main loop, after the tap's own handling,
// and only while the screen that showed the button is up.
struct Tap {
  // Weak, so a waiting tap does not keep the token alive; it expires as soon as the screen resets
  // or replaces alive_.
  std::weak_ptr<int> alive;
  std::function<void()> action;
};

void runTap(const std::weak_ptr<int>& alive, const std::function<void()>& action) {
  if (!action) {
    return;
  }
  // The queued Tap is a copy of its own. The action may close the page, which destroys the button
  // together with the Tap stored in its signal handler, and the copy stays valid until the idle
  // source is removed.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* tap = static_cast<Tap*>(data);
        // Checked when the source runs rather than when it is queued, since the screen may have
        // closed in between. After two quick taps on a close button, the first closes the page and
        // the second finds the token expired.
        if (!tap->alive.expired() && tap->action) {
          tap->action();
        }
        return G_SOURCE_REMOVE;
      },
      new Tap{alive, action}, [](gpointer data) { delete static_cast<Tap*>(data); });
}

void onClicked(GtkWidget* button, std::weak_ptr<int> alive, std::function<void()> action) {
  // The handler owns its Tap: GLib calls the last lambda when the signal is disconnected or the
  // button is destroyed, and that frees it.
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
        auto* tap = static_cast<Tap*>(data);
        runTap(tap->alive, tap->action);
      }),
      new Tap{std::move(alive), std::move(action)},
      [](gpointer data, GClosure*) { delete static_cast<Tap*>(data); }, GConnectFlags{});
}

// Puts child into fixed at the given rectangle and returns it, so calls can be nested. Sizes are
// cut to whole pixels (99.6 becomes 99) while the position keeps its fraction. The size is a
// minimum request, so a child that needs more room grows past the rectangle. Later children are
// drawn over earlier ones, which makes the order of place() calls matter.
GtkWidget* place(GtkWidget* fixed, GtkWidget* child, const Rect& at) {
  gtk_widget_set_size_request(child, static_cast<int>(at.width), static_cast<int>(at.height));
  gtk_fixed_put(GTK_FIXED(fixed), child, at.x, at.y);
  return child;
}

GtkWidget* button(const char* text, const char* name, const char* cssClass = nullptr) {
  GtkWidget* widget = gtk_button_new_with_label(text);
  gtk_widget_set_name(widget, name);
  if (cssClass != nullptr) {
    gtk_widget_add_css_class(widget, cssClass);
  }
  return widget;
}

GtkWidget* box(const char* cssClass) {
  GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(widget, cssClass);
  return widget;
}

// A full-window page on top of every view.
GtkWidget* newPage(GtkNativeWindow& window, const char* cssClass) {
  const Rect bounds = window.bounds();
  GtkWidget* page = gtk_fixed_new();
  gtk_widget_add_css_class(page, cssClass);
  gtk_widget_set_size_request(page, static_cast<int>(bounds.width),
                              static_cast<int>(bounds.height));
  // Keeps anything that reaches past the page's edges from being drawn over the rest of the
  // window.
  gtk_widget_set_overflow(page, GTK_OVERFLOW_HIDDEN);
  return page;
}

// Expects a page already owned through page_; the container then adds its own reference.
void putUp(GtkNativeWindow& window, GtkWidget* page) {
  GtkWidget* container = window.container();
  gtk_fixed_put(GTK_FIXED(container), page, 0, 0);
  // With no sibling given, the page goes to the end of the container's child list, which GTK draws
  // last, so it covers the views already there.
  gtk_widget_insert_before(page, container, nullptr);
}

// Does nothing for an empty pointer, so it can be called on a screen that was never shown or is
// already closed.
void takeDown(GObjectPtr<GtkWidget>& page) {
  if (!page) {
    return;
  }
  // Removal drops the container's reference; the one in page keeps the widget valid until the
  // reset below.
  if (GtkWidget* parent = gtk_widget_get_parent(page.get()); parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), page.get());
  }
  page.reset();
}

// The eight green corner strokes and the red aiming line.
void drawAim(GtkDrawingArea*, cairo_t* cr, int, int, gpointer) {
  // Each row is one stroke as x1, y1, x2, y2, and two rows meet at each corner: 30,40 to 30,20 and
  // then 30,20 to 50,20 draw the top left one. The corners span 30 to 290 across and 20 to 280
  // down, so the red line at 150 runs through the middle.
  static constexpr double kCorners[8][4] = {
      {30, 40, 30, 20},     {30, 20, 50, 20},     {270, 20, 290, 20}, {290, 20, 290, 40},
      {290, 260, 290, 280}, {290, 280, 270, 280}, {50, 280, 30, 280}, {30, 280, 30, 260},
  };
  // Crisp strokes, as on the phone's screen.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_set_line_width(cr, 2);
  for (const auto& line : kCorners) {
    cairo_move_to(cr, line[0], line[1]);
    cairo_line_to(cr, line[2], line[3]);
  }
  // Cairo uses the colour and width set at the time of the stroke and then clears the path, so the
  // green lines must be stroked before switching to red.
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 30, 150);
  cairo_line_to(cr, 290, 150);
  cairo_stroke(cr);
}

}  // namespace

// --- Recording screen ----------------------------------------------------------------------

GtkRecorderScreen::~GtkRecorderScreen() {
  // alive_ is destroyed along with the other members right after this, so taps still queued find
  // it expired.
  takeDown(page_);
}

void GtkRecorderScreen::show(RecorderScreenActions actions) {
  installStyleOnce(kStyle);
  // Must come before the new token is made, because close() resets alive_. Taps left over from an
  // earlier page hold the old token and stay dead.
  close();
  alive_ = std::make_shared<int>(0);
  const auto layout = RecorderLayout::compute(window_.bounds());
  GtkWidget* page = newPage(window_, "corvane-media-page");
  place(page, box("corvane-media-bar"), layout.bar);
  GtkWidget* title = place(page, gtk_label_new("录音"), layout.bar);
  // The title label spans the whole bar, so it is kept from taking pointer input meant for the
  // bar's buttons.
  gtk_widget_set_can_target(title, FALSE);
  onClicked(place(page, button("关闭", "recorder-close", "corvane-media-flat"), layout.close),
            alive_, std::move(actions.onClose));
  onClicked(place(page, button("使用", "recorder-use", "corvane-media-flat"), layout.use), alive_,
            std::move(actions.onUse));
  time_ = place(page, gtk_label_new("00:00:00"), layout.time);
  gtk_widget_set_name(time_, "recorder-time");
  gtk_widget_add_css_class(time_, "corvane-media-time");
  light_ = place(page, box("corvane-media-light"), layout.light);
  gtk_widget_set_name(light_, "recorder-light");
  record_ = place(page, button("录音", "recorder-record", "corvane-media-button"), layout.record);
  onClicked(record_, alive_, std::move(actions.onRecord));
  progress_ = place(page, gtk_progress_bar_new(), layout.progress);
  gtk_widget_set_name(progress_, "recorder-progress");
  progressText_ = place(page, gtk_label_new(""), layout.progressText);
  play_ = place(page, button("播放", "recorder-play", "corvane-media-button"), layout.play);
  onClicked(play_, alive_, std::move(actions.onPlay));
  // The preview row starts hidden and appears once setPreview() is called with shown set.
  gtk_widget_set_visible(progress_, FALSE);
  gtk_widget_set_visible(progressText_, FALSE);
  gtk_widget_set_visible(play_, FALSE);
  // A new widget starts with a floating reference. Taking it here, before the container can,
  // leaves page_ with a reference of its own.
  page_ = GObjectPtr<GtkWidget>::sink(page);
  putUp(window_, page);
}

void GtkRecorderScreen::setRecording(bool recording) {
  // The pointer is null before show() and after close(), so a late state update is ignored; the
  // other setters guard themselves the same way.
  if (record_ != nullptr) {
    gtk_button_set_label(GTK_BUTTON(record_), recording ? "停止" : "录音");
  }
}

void GtkRecorderScreen::setTime(const std::string& text) {
  if (time_ != nullptr) {
    gtk_label_set_text(GTK_LABEL(time_), text.c_str());
  }
}

void GtkRecorderScreen::setLight(bool lit) {
  if (light_ != nullptr) {
    // Only the "lit" class changes; the stylesheet turns the light from grey to red for it. Adding
    // a class that is already present has no effect, so repeated calls are fine.
    if (lit) {
      gtk_widget_add_css_class(light_, "lit");
    } else {
      gtk_widget_remove_css_class(light_, "lit");
    }
  }
}

void GtkRecorderScreen::setPreview(bool shown, double fraction, const std::string& text) {
  // One check covers the bar, its text and the play button, as show() and close() set and clear
  // all three together.
  if (progress_ == nullptr) {
    return;
  }
  gtk_widget_set_visible(progress_, shown);
  gtk_widget_set_visible(progressText_, shown);
  gtk_widget_set_visible(play_, shown);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), fraction);
  gtk_label_set_text(GTK_LABEL(progressText_), text.c_str());
}

void GtkRecorderScreen::setPlaying(bool playing) {
  if (play_ != nullptr) {
    gtk_button_set_label(GTK_BUTTON(play_), playing ? "暂停" : "播放");
  }
}

void GtkRecorderScreen::close() {
  alive_.reset();
  takeDown(page_);
  // These pointers hold no reference and the widgets go away with the page, so they are cleared at
  // once to keep the setters off them.
  record_ = time_ = light_ = progress_ = progressText_ = play_ = nullptr;
}

// --- Scanner -------------------------------------------------------------------------------

GtkScannerScreen::~GtkScannerScreen() {
  takeDown(page_);
}

void GtkScannerScreen::showScanner(ScannerScreenActions actions) {
  installStyleOnce(kStyle);
  close();
  alive_ = std::make_shared<int>(0);
  const Rect bounds = window_.bounds();
  const auto layout = ScannerLayout::compute(bounds);
  GtkWidget* page = newPage(window_, "corvane-media-black");
  // Placed first so that the bands, the label and the aiming marks are drawn over the picture.
  preview_ = place(page, gtk_picture_new(), layout.area);
  gtk_widget_set_name(preview_, "scanner-preview");
  gtk_picture_set_content_fit(GTK_PICTURE(preview_), GTK_CONTENT_FIT_COVER);
  place(page, box("corvane-media-band"), layout.topBand);
  place(page, gtk_label_new("条码过长请横屏扫描"), layout.label);
  place(page, box("corvane-media-band"), layout.bottomBand);
  GtkWidget* aim = place(page, gtk_drawing_area_new(), layout.aim);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(aim), drawAim, nullptr, nullptr);
  gtk_widget_set_can_target(aim, FALSE);
  place(page, box("corvane-media-toolbar"), layout.toolBar);
  onClicked(place(page, button("手动输入", "scanner-manual", "corvane-media-flat"), layout.manual),
            alive_, std::move(actions.onManualEntry));
  torch_ = place(page, button("闪光灯", "scanner-torch", "corvane-media-flat"), layout.torch);
  onClicked(torch_, alive_, std::move(actions.onTorch));
  onClicked(place(page, button("取消扫描", "scanner-cancel", "corvane-media-flat"), layout.cancel),
            alive_, std::move(actions.onCancel));
  page_ = GObjectPtr<GtkWidget>::sink(page);
  putUp(window_, page);
}

// Turns a grey frame into an RGB texture and shows it. Frames are dropped while the typing form is
// up, since preview_ is null then, and so are frames with an empty size or too few bytes.
void GtkScannerScreen::showFrame(const MediaFrame& grey) {
  if (preview_ == nullptr || grey.width <= 0 || grey.height <= 0) {
    return;
  }
  const auto width = static_cast<std::size_t>(grey.width);
  const auto height = static_cast<std::size_t>(grey.height);
  if (grey.bytes.size() < width * height) {
    return;
  }
  // Rows of grey pictures are padded to four bytes when the buffer has room.
  const std::size_t padded = (width + 3) / 4 * 4;
  // For a 10 by 2 picture, padded is 12: a buffer of 24 bytes is read with a stride of 12, one of
  // 20 bytes with a stride of 10. The size check above keeps either choice inside the buffer.
  const std::size_t stride = grey.bytes.size() >= padded * height ? padded : width;
  // Allocated with g_malloc because the GBytes below takes the block over and releases it with
  // g_free.
  auto* rgb = static_cast<guchar*>(g_malloc(width * height * 3));
  for (std::size_t row = 0; row < height; ++row) {
    const std::uint8_t* from = grey.bytes.data() + row * stride;
    guchar* to = rgb + row * width * 3;
    for (std::size_t x = 0; x < width; ++x) {
      // Equal red, green and blue give grey. The output rows are packed, three bytes per pixel
      // without padding, which matches the stride handed to the texture.
      to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
    }
  }
  GBytes* bytes = g_bytes_new_take(rgb, width * height * 3);
  GdkTexture* texture =
      gdk_memory_texture_new(grey.width, grey.height, GDK_MEMORY_R8G8B8, bytes, width * 3);
  // The texture holds its own reference to the bytes, and the picture below holds one to the
  // texture, so both local references are given up.
  g_bytes_unref(bytes);
  gtk_picture_set_paintable(GTK_PICTURE(preview_), GDK_PAINTABLE(texture));
  g_object_unref(texture);
}

void GtkScannerScreen::setTorch(bool on) {
  if (torch_ != nullptr) {
    gtk_button_set_label(GTK_BUTTON(torch_), on ? "关闭" : "闪光灯");
  }
}

void GtkScannerScreen::showManualEntry(ManualEntryActions actions) {
  installStyleOnce(kStyle);
  // Also clears preview_ and torch_, so showFrame() and setTorch() do nothing while the form is
  // up.
  close();
  alive_ = std::make_shared<int>(0);
  const auto layout = ManualEntryLayout::compute(window_.bounds());
  GtkWidget* page = newPage(window_, "corvane-media-black");
  place(page, gtk_label_new("请输入条码:"), layout.label);
  GtkWidget* field = place(page, gtk_entry_new(), layout.field);
  gtk_widget_set_name(field, "entry-field");
  GtkWidget* confirm =
      place(page, button("确定", "entry-confirm", "corvane-media-confirm"), layout.confirm);
  place(page, box("corvane-media-toolbar"), layout.toolBar);
  onClicked(
      place(page, button("扫描切换", "entry-switch", "corvane-media-flat"), layout.switchToScanner),
      alive_, std::move(actions.onSwitch));
  onClicked(place(page, button("取消", "entry-cancel", "corvane-media-flat"), layout.cancel),
            alive_, std::move(actions.onCancel));
  // The confirm button and the Enter key hand over the text typed by then.
  auto confirmed = [field, onConfirm = std::move(actions.onConfirm)] {
    if (onConfirm) {
      const char* text = gtk_editable_get_text(GTK_EDITABLE(field));
      onConfirm(text != nullptr ? text : "");
    }
  };
  // The field lives as long as the page, and the tap runs only while the
  // page is up.
  onClicked(confirm, alive_, confirmed);
  // Enter takes the same queued path as the confirm button, with its own copy of the callback and
  // the same token.
  g_signal_connect_data(
      field, "activate", G_CALLBACK(+[](GtkEntry*, gpointer data) {
        auto* tap = static_cast<Tap*>(data);
        runTap(tap->alive, tap->action);
      }),
      new Tap{alive_, confirmed}, [](gpointer data, GClosure*) { delete static_cast<Tap*>(data); },
      GConnectFlags{});
  page_ = GObjectPtr<GtkWidget>::sink(page);
  putUp(window_, page);
  // Focus can only be given to a widget inside a window, so this follows putUp().
  gtk_widget_grab_focus(field);
}

void GtkScannerScreen::close() {
  // Expires the token first, so from here on no queued tap of this page can run its action.
  alive_.reset();
  takeDown(page_);
  preview_ = torch_ = nullptr;
}

}  // namespace corvane::platform::gtk
