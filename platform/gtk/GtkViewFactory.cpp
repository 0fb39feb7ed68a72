/*
 * Builds the GTK widgets behind the engine's images, labels, boxes, spinners and image buttons,
 * and hands each one over wrapped in a node that the caller owns. Images and image buttons get
 * their picture from the same helper. The window's root and the nodes of web views are different:
 * they are returned by reference and stay with their owners.
 */
#include "platform/gtk/GtkViewFactory.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "base/DebugLog.h"
#include "platform/gtk/GtkImageButtonView.h"
#include "platform/gtk/GtkNativeView.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/GtkWebView.h"

namespace corvane::platform::gtk {
namespace {

// An unreadable file is only logged. The caller still gets a valid picture widget, one with
// nothing to paint.
GtkWidget* pictureOf(const std::string& imagePath) {
  GtkWidget* picture = gtk_picture_new();
  GError* error = nullptr;
  if (GdkTexture* texture = gdk_texture_new_from_filename(imagePath.c_str(), &error)) {
    gtk_picture_set_paintable(GTK_PICTURE(picture), GDK_PAINTABLE(texture));
    // The picture holds its own reference to the texture, so the one from loading is dropped here.
    g_object_unref(texture);
  } else {
    systemLog("corvane: cannot read the image " + imagePath + ": " +
              (error ? error->message : "unknown error"));
    g_clear_error(&error);
  }
  // Fill stretches the image to the widget's frame without keeping its proportions, and shrinking
  // lets that frame be smaller than the image itself.
  gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_FILL);
  gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
  return picture;
}

constexpr const char* kActivityStyle = R"CSS(
.corvane-activity-white { color: #ffffff; }
.corvane-activity-grey { color: #808080; }
)CSS";

// Pango takes 16-bit channels. Adding 0.5 before the cast rounds to nearest: 0.5 becomes 32768,
// and 1.0 gives 65535.5, which truncates to 65535 and does not overflow.
guint16 colourChannel(double value) {
  return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
}

}  // namespace

NativeView& GtkViewFactory::rootView() {
  return window_.rootView();
}

std::unique_ptr<NativeView> GtkViewFactory::createContainer() {
  return std::make_unique<GtkNativeView>(nullptr);
}

std::unique_ptr<NativeView> GtkViewFactory::createImageView(const std::string& imagePath) {
  return std::make_unique<GtkNativeView>(pictureOf(imagePath));
}

std::unique_ptr<NativeView> GtkViewFactory::createLabel(const std::string& text,
                                                        const LabelStyle& style) {
  GtkWidget* label = gtk_label_new(text.c_str());
  // The list takes ownership of each attribute inserted. None sets a range, so each covers the
  // whole text.
  PangoAttrList* attributes = pango_attr_list_new();
  // Points are pixels at the window's scale.
  pango_attr_list_insert(
      attributes,
      pango_attr_size_new_absolute(static_cast<int>(std::max(0.0, style.fontSize) * PANGO_SCALE)));
  pango_attr_list_insert(
      attributes, pango_attr_weight_new(style.weight == TextWeight::Bold ? PANGO_WEIGHT_BOLD
                                                                         : PANGO_WEIGHT_NORMAL));
  pango_attr_list_insert(attributes, pango_attr_foreground_new(colourChannel(style.color[0]),
                                                               colourChannel(style.color[1]),
                                                               colourChannel(style.color[2])));
  pango_attr_list_insert(attributes,
                         pango_attr_foreground_alpha_new(colourChannel(style.color[3])));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  // Centred vertically and cut with an ellipsis when it does not fit, as a
  // phone's plain label; more lines wrap at word boundaries.
  const bool centred = style.alignment == TextAlignment::Centre;
  // xalign places the text block within the label, while justify aligns wrapped lines against each
  // other, so centring several lines needs both.
  gtk_label_set_xalign(GTK_LABEL(label), centred ? 0.5F : 0.0F);
  gtk_label_set_justify(GTK_LABEL(label), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
  gtk_label_set_yalign(GTK_LABEL(label), 0.5);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  if (style.maxLines > 1) {
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // GTK honours this line limit only on a label that both wraps and ellipsizes.
    gtk_label_set_lines(GTK_LABEL(label), style.maxLines);
    // Wrapping follows the frame, not the text's natural width.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  }
  return std::make_unique<GtkNativeView>(label);
}

std::unique_ptr<NativeView> GtkViewFactory::createBox(const BoxStyle& style) {
  GtkWidget* area = gtk_drawing_area_new();
  // Drawing happens long after this call returns, so the area keeps its own copy of the style,
  // deleted by the destroy callback below.
  auto* kept = new BoxStyle(style);
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area),
      [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
        const auto& box = *static_cast<const BoxStyle*>(data);
        // The radius stops at half the shorter side: a 100 by 40 box asking for 30 gets 20, which
        // makes its short ends half circles.
        const double r = std::clamp(box.cornerRadius, 0.0, std::min(width, height) / 2.0);
        // Cairo joins the end of each arc to the start of the next with a straight line, so four
        // corner arcs, clockwise from the top right, outline the whole box.
        cairo_new_sub_path(cr);
        cairo_arc(cr, width - r, r, r, -G_PI / 2, 0);
        cairo_arc(cr, width - r, height - r, r, 0, G_PI / 2);
        cairo_arc(cr, r, height - r, r, G_PI / 2, G_PI);
        cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, box.color[0], box.color[1], box.color[2], box.color[3]);
        cairo_fill(cr);
      },
      kept, [](gpointer data) { delete static_cast<BoxStyle*>(data); });
  return std::make_unique<GtkNativeView>(area);
}

std::unique_ptr<NativeView> GtkViewFactory::createActivityIndicator(ActivityStyle style) {
  installStyleOnce(kActivityStyle);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_widget_add_css_class(
      spinner, style == ActivityStyle::White ? "corvane-activity-white" : "corvane-activity-grey");
  // A new spinner stands still until it is started.
  gtk_spinner_start(GTK_SPINNER(spinner));
  return std::make_unique<GtkNativeView>(spinner);
}

std::unique_ptr<NativeView> GtkViewFactory::createImageButton(
    const std::string& imagePath, std::function<void()> onTap,
    std::function<void(double dx, double dy)> onDrag) {
  return std::make_unique<GtkImageButtonView>(pictureOf(imagePath), std::move(onTap),
                                              std::move(onDrag));
}

NativeView& GtkViewFactory::viewOf(WebView& webView) {
  if (auto* gtkView = dynamic_cast<GtkWebView*>(&webView)) {
    // The web view owns this node, so the reference must not outlive it.
    return gtkView->node();
  }
  systemLog("corvane: only web views of the GTK platform can be shown in its view tree");
  // Made on first need and kept by the factory, so the reference returned stays valid as long as
  // the factory does.
  if (!stranger_) {
    stranger_ = createContainer();
  }
  return *stranger_;
}

}  // namespace corvane::platform::gtk
