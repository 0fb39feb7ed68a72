/*
 * Builds alerts, prompts and action sheets on a dimmed backdrop and turns clicks and keys into one
 * answer. Each kind calls beginBackdrop, which takes down the alert before it, then adds its
 * widgets with put and addButton, and ends in finishShowing, which places the backdrop in the
 * window and takes the keys. An answer goes through choose, which removes the alert and then calls
 * the callback; dismissing or replacing an alert drops its callback uncalled. The member fields
 * describe the one alert that is up, and dismissCurrent resets them.
 */
#include "platform/gtk/GtkAlert.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/gtk/AlertLayout.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"

namespace corvane::platform::gtk {

namespace {

// Name under which a button carries its index, set in addButton and read back in clicked.
constexpr const char* kIndexKey = "corvane-alert-index";

// The zero min-height and padding matter: a size request is only a minimum, so a theme's larger
// values would push buttons and field beyond the frames the layout gave them.
constexpr const char* kStyle = R"CSS(
.corvane-alert-backdrop { background-color: rgba(0, 0, 0, 0.4); }
.corvane-alert { background-color: #ffffff; border-radius: 12px; }
.corvane-alert-title { font-weight: bold; font-size: 17px; color: #000000; }
.corvane-alert-message { font-size: 13px; color: #000000; }
.corvane-alert-button { color: #007aff; font-size: 17px; background: none;
  border: none; border-top: 1px solid #dbdbdb; border-radius: 0; box-shadow: none;
  min-height: 0; padding: 0; }
.corvane-alert-button:focus-visible, .corvane-sheet-button:focus-visible {
  background-color: rgba(0, 122, 255, 0.12); }
.corvane-alert-field { background-color: #ffffff; color: #000000; border: 1px solid #9a9a9a;
  border-radius: 4px; min-height: 0; padding: 0 6px; font-size: 14px; }
.corvane-sheet { background-color: rgba(30, 30, 30, 0.85); }
.corvane-sheet-title { color: #ffffff; font-size: 13px; }
.corvane-sheet-button { background: #f4f4f4; color: #000000; font-size: 17px; border: none;
  border-radius: 8px; box-shadow: none; min-height: 0; padding: 0; }
.corvane-sheet-cancel { background: #4a4a4a; color: #ffffff; font-weight: bold; }
)CSS";

GtkWidget* wrappingLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, cssClass);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  // Caps the natural width, so that a long text wraps inside its frame instead of asking for the
  // width of its longest line.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  gtk_widget_set_margin_start(label, 16);
  gtk_widget_set_margin_end(label, 16);
  return label;
}

void put(GtkWidget* fixed, GtkWidget* child, const Rect& frame) {
  // Sizes are cut to whole pixels while positions keep their fraction: a height of 44.5 is
  // requested as 44.
  gtk_widget_set_size_request(child, static_cast<int>(frame.width), static_cast<int>(frame.height));
  gtk_fixed_put(GTK_FIXED(fixed), child, frame.x, frame.y);
}

}  // namespace

// GTK's callbacks as static functions; being nested, they may reach the alert's private members.
// `data` is the GtkAlert in each of them.
struct GtkAlert::Signals {
  static void clicked(GtkButton* button, gpointer data) {
    // Index 0 is stored as a null pointer and reads back as 0, so the first button needs no
    // special case.
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(button), kIndexKey));
    static_cast<GtkAlert*>(data)->choose(index);
  }
  // Enter in a prompt's field answers with the first button, as a dialog's
  // default button would.
  static void activated(GtkEntry*, gpointer data) { static_cast<GtkAlert*>(data)->choose(0); }
  // TRUE stops the key here. Other keys, such as letters, Enter and Space, return FALSE and go on
  // to the focused field or button.
  static gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                             gpointer data) {
    auto* alert = static_cast<GtkAlert*>(data);
    switch (keyval) {
      case GDK_KEY_Escape:
        alert->choose(alert->escapeIndex_);
        return TRUE;
      case GDK_KEY_Tab:
      case GDK_KEY_KP_Tab:
        alert->moveFocus((state & GDK_SHIFT_MASK) != 0 ? -1 : 1);
        return TRUE;
      // Shift+Tab usually arrives as this key value of its own, so it means backwards without a
      // look at the modifiers.
      case GDK_KEY_ISO_Left_Tab:
        alert->moveFocus(-1);
        return TRUE;
      default:
        return FALSE;
    }
  }
};

GtkAlert::~GtkAlert() {
  // Takes the key controller off the window, as its handler holds a plain pointer to this object.
  // The window must therefore outlive the alert.
  dismissCurrent();
}

AlertId GtkAlert::show(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, Choice onChoice) {
  return showBox(title, message, nullptr, buttons,
                 [onChoice = std::move(onChoice)](size_t index, const std::string&) {
                   // The wrapper itself is never empty, so choose's own check would not catch an
                   // empty callback; it is tested here.
                   if (onChoice) {
                     onChoice(index);
                   }
                 });
}

AlertId GtkAlert::prompt(const std::string& title, const std::string& message,
                         const std::string& placeholder, const std::vector<std::string>& buttons,
                         PromptChoice onChoice) {
  return showBox(title, message, &placeholder, buttons, std::move(onChoice));
}

AlertId GtkAlert::showBox(const std::string& title, const std::string& message,
                          const std::string* placeholder, const std::vector<std::string>& buttons,
                          PromptChoice onChoice) {
  const auto layout = AlertLayout::compute(
      window_.bounds(), buttons.size(),
      placeholder != nullptr ? AlertLayout::Field::Text : AlertLayout::Field::None);
  GtkWidget* backdrop =
      beginBackdrop(std::move(onChoice), buttons.empty() ? 0 : buttons.size() - 1);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(box, "corvane-alert");
  gtk_widget_set_overflow(box, GTK_OVERFLOW_HIDDEN);
  // The box is only the background. Texts, field and buttons are its siblings on the backdrop, put
  // after it so that they are drawn over it.
  put(backdrop, box, layout.box);

  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(texts), wrappingLabel(title, "corvane-alert-title"));
  gtk_box_append(GTK_BOX(texts), wrappingLabel(message, "corvane-alert-message"));
  put(backdrop, texts, layout.texts);

  if (placeholder != nullptr) {
    field_ = gtk_entry_new();
    gtk_widget_add_css_class(field_, "corvane-alert-field");
    gtk_entry_set_placeholder_text(GTK_ENTRY(field_), placeholder->c_str());
    g_signal_connect(field_, "activate", G_CALLBACK(Signals::activated), this);
    put(backdrop, field_, layout.field);
    // The field comes before the buttons, so it is first in the Tab order and gets the focus when
    // the prompt appears.
    focusOrder_.push_back(field_);
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    GtkWidget* button = addButton(backdrop, buttons[i], i, layout.buttons[i]);
    gtk_widget_add_css_class(button, "corvane-alert-button");
  }
  finishShowing(focusOrder_.empty() ? nullptr : focusOrder_.front());
  return currentId_;
}

AlertId GtkAlert::actionSheet(const std::string& title, const std::string& cancel,
                              const std::vector<std::string>& buttons, Choice onChoice) {
  const auto layout =
      SheetLayout::compute(window_.bounds(), buttons.size(),
                           title.empty() ? SheetLayout::Title::None : SheetLayout::Title::Shown);
  GtkWidget* backdrop = beginBackdrop(
      [onChoice = std::move(onChoice)](size_t index, const std::string&) {
        if (onChoice) {
          onChoice(index);
        }
      },
      buttons.size());

  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(panel, "corvane-sheet");
  put(backdrop, panel, layout.sheet);
  if (!title.empty()) {
    put(backdrop, wrappingLabel(title, "corvane-sheet-title"), layout.title);
  }
  // Runs one past the buttons for cancel, so the layout has to hold buttons.size() + 1 button
  // frames.
  for (size_t i = 0; i <= buttons.size(); ++i) {
    const bool isCancel = i == buttons.size();
    GtkWidget* button = addButton(backdrop, isCancel ? cancel : buttons[i], i, layout.buttons[i]);
    gtk_widget_add_css_class(button, "corvane-sheet-button");
    if (isCancel) {
      gtk_widget_add_css_class(button, "corvane-sheet-cancel");
    }
  }
  // The cancel button is always added, so the focus order cannot be empty here.
  finishShowing(focusOrder_.front());
  return currentId_;
}

// Makes the backdrop and sets up the state of the new alert; the widget joins the window only in
// finishShowing.
GtkWidget* GtkAlert::beginBackdrop(PromptChoice onChoice, size_t escapeIndex) {
  // Has to come first: it clears the callback and the id that are set below.
  dismissCurrent();
  installStyleOnce(kStyle);
  onChoice_ = std::move(onChoice);
  escapeIndex_ = escapeIndex;
  // Ids count up from 1, which leaves 0 to mean that no alert is up.
  currentId_ = ++lastId_;

  const Rect screen = window_.bounds();
  GtkWidget* backdrop = gtk_fixed_new();
  gtk_widget_add_css_class(backdrop, "corvane-alert-backdrop");
  gtk_widget_set_size_request(backdrop, static_cast<int>(screen.width),
                              static_cast<int>(screen.height));
  // Holds a reference of its own, so the backdrop exists before it has a parent and until
  // dismissCurrent lets it go.
  backdrop_ = GObjectPtr<GtkWidget>::sink(backdrop);
  return backdrop;
}

GtkWidget* GtkAlert::addButton(GtkWidget* backdrop, const std::string& label, size_t index,
                               const Rect& frame) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  g_object_set_data(G_OBJECT(button), kIndexKey, GSIZE_TO_POINTER(index));
  g_signal_connect(button, "clicked", G_CALLBACK(Signals::clicked), this);
  put(backdrop, button, frame);
  focusOrder_.push_back(button);
  return button;
}

void GtkAlert::finishShowing(GtkWidget* focus) {
  // Modal: above every view placed so far.
  GtkWidget* container = window_.container();
  GtkWidget* backdrop = backdrop_.get();
  gtk_fixed_put(GTK_FIXED(container), backdrop, 0, 0);
  // With no sibling given, the backdrop moves to the end of the container's children, which are
  // drawn in order, so it is on top.
  gtk_widget_insert_before(backdrop, container, nullptr);

  // Keys reach the window's own controllers before any widget: the alert
  // sees Tab and Escape first, so focus cannot wander to the page behind.
  keys_ = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
  g_signal_connect(keys_, "key-pressed", G_CALLBACK(Signals::keyPressed), this);
  // The window takes over the controller; keys_ is only kept to remove it later.
  gtk_widget_add_controller(GTK_WIDGET(window_.gtkWindow()), keys_);
  if (focus != nullptr) {
    gtk_widget_grab_focus(focus);
  }
}

void GtkAlert::moveFocus(int step) {
  if (focusOrder_.empty()) {
    return;
  }
  GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(window_.gtkWindow()));
  // Focus inside the entry sits on its inner text widget.
  auto at = std::find_if(focusOrder_.begin(), focusOrder_.end(), [&](GtkWidget* widget) {
    return focused != nullptr && (focused == widget || gtk_widget_is_ancestor(focused, widget));
  });
  const auto count = static_cast<long>(focusOrder_.size());
  // When nothing in the list has the focus, the start is chosen so that a step forward lands on
  // the first entry (-1 + 1 = 0) and a step back on the last.
  long index = at == focusOrder_.end() ? (step > 0 ? -1 : 0) : at - focusOrder_.begin();
  // Wraps at both ends. With three entries, 2 + 1 gives 0; 0 - 1 gives -1, whose remainder is
  // negative in C++, and adding the count makes it 2.
  index = ((index + step) % count + count) % count;
  gtk_widget_grab_focus(focusOrder_[static_cast<size_t>(index)]);
}

void GtkAlert::dismiss(AlertId id) {
  // A late call with the id of an alert already answered or replaced leaves the current one alone.
  if (id == currentId_) {
    dismissCurrent();
  }
}

// May be called with no alert up; it then only resets fields that are already at rest.
void GtkAlert::dismissCurrent() {
  if (keys_ != nullptr) {
    gtk_widget_remove_controller(GTK_WIDGET(window_.gtkWindow()), keys_);
    keys_ = nullptr;
  }
  // The field and the focus order are borrowed pointers into the backdrop, so they are forgotten
  // before it is removed.
  field_ = nullptr;
  focusOrder_.clear();
  onChoice_ = nullptr;
  currentId_ = 0;
  GtkWidget* backdrop = backdrop_.get();
  if (backdrop == nullptr) {
    return;
  }
  // The backdrop has a parent only once finishShowing has placed it.
  if (GtkWidget* parent = gtk_widget_get_parent(backdrop); parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), backdrop);
  }
  backdrop_.reset();
}

void GtkAlert::choose(size_t index) {
  // The alert goes before the choice is told: the answer may show another
  // alert or end the application.
  std::string text;
  if (field_ != nullptr) {
    // Copied now, because the entry goes away with the backdrop.
    text = gtk_editable_get_text(GTK_EDITABLE(field_));
  }
  // Moved to a local, since dismissCurrent clears the member and the callback may set it anew by
  // showing another alert.
  auto onChoice = std::move(onChoice_);
  dismissCurrent();
  if (onChoice) {
    onChoice(index, text);
  }
}

}  // namespace corvane::platform::gtk
