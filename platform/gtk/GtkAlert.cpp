#include "platform/gtk/GtkAlert.h"

#include <gtk/gtk.h>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"

namespace corvane::platform::gtk {

namespace {

constexpr const char* kIndexKey = "corvane-alert-index";

constexpr const char* kStyle = R"CSS(
.corvane-alert-backdrop { background-color: rgba(0, 0, 0, 0.4); }
.corvane-alert { background-color: #ffffff; border-radius: 12px; }
.corvane-alert-title { font-weight: bold; font-size: 17px; color: #000000; }
.corvane-alert-message { font-size: 13px; color: #000000; }
.corvane-alert-buttons { border-top: 1px solid #dbdbdb; }
.corvane-alert-buttons button { color: #007aff; font-size: 17px; background: none;
  border: none; border-radius: 0; box-shadow: none; min-height: 0; }
)CSS";

GtkWidget* wrappingLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, cssClass);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  gtk_widget_set_margin_start(label, 16);
  gtk_widget_set_margin_end(label, 16);
  return label;
}

}  // namespace

struct GtkAlert::Signals {
  static void clicked(GtkButton* button, gpointer data) {
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(button), kIndexKey));
    static_cast<GtkAlert*>(data)->choose(index);
  }
};

GtkAlert::~GtkAlert() {
  dismiss();
}

void GtkAlert::show(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons,
                    std::function<void(size_t index)> onChoice) {
  dismiss();
  installStyleOnce(kStyle);
  onChoice_ = std::move(onChoice);

  const Rect screen = window_.bounds();
  const int width = static_cast<int>(screen.width);
  const int height = static_cast<int>(screen.height);

  GtkWidget* backdrop = gtk_fixed_new();
  gtk_widget_add_css_class(backdrop, "corvane-alert-backdrop");
  gtk_widget_set_size_request(backdrop, width, height);
  backdrop_ = GObjectPtr<GtkWidget>::sink(backdrop);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(box, "corvane-alert");
  gtk_widget_set_size_request(box, kWidth, kHeight);
  gtk_widget_set_overflow(box, GTK_OVERFLOW_HIDDEN);

  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_vexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(texts), wrappingLabel(title, "corvane-alert-title"));
  gtk_box_append(GTK_BOX(texts), wrappingLabel(message, "corvane-alert-message"));
  gtk_box_append(GTK_BOX(box), texts);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(row, "corvane-alert-buttons");
  gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
  gtk_widget_set_size_request(row, kWidth, kButtonHeight);
  for (size_t i = 0; i < buttons.size(); ++i) {
    GtkWidget* button = gtk_button_new_with_label(buttons[i].c_str());
    g_object_set_data(G_OBJECT(button), kIndexKey, GSIZE_TO_POINTER(i));
    g_signal_connect(button, "clicked", G_CALLBACK(Signals::clicked), this);
    gtk_box_append(GTK_BOX(row), button);
  }
  gtk_box_append(GTK_BOX(box), row);
  gtk_fixed_put(GTK_FIXED(backdrop), box, (width - kWidth) / 2.0, (height - kHeight) / 2.0);

  // Modal: above every view placed so far.
  GtkWidget* container = window_.container();
  gtk_fixed_put(GTK_FIXED(container), backdrop, 0, 0);
  gtk_widget_insert_before(backdrop, container, nullptr);
}

void GtkAlert::dismiss() {
  GtkWidget* backdrop = backdrop_.get();
  if (backdrop == nullptr) {
    return;
  }
  if (GtkWidget* parent = gtk_widget_get_parent(backdrop); parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), backdrop);
  }
  backdrop_.reset();
  onChoice_ = nullptr;
}

void GtkAlert::choose(size_t index) {
  // The alert goes before the choice is told: the answer may show another
  // alert or end the application.
  auto onChoice = std::move(onChoice_);
  dismiss();
  if (onChoice) {
    onChoice(index);
  }
}

}  // namespace corvane::platform::gtk
