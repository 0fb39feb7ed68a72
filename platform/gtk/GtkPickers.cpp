/*
 * Builds a date or time sheet and a full-window contact list from GTK widgets and reports the
 * user's choice through callbacks. In both classes show() stores the callbacks and calls build(),
 * which first takes down whatever is up. A click handler moves its callback out, calls close(),
 * and only then hands the callback to postUnlessGone together with alive_. relayout() rebuilds the
 * widgets for the window's new bounds from what they hold at that moment, so takeDown() must leave
 * the callbacks alone, while close() clears them as well.
 */
#include "platform/gtk/GtkPickers.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/PickerLayout.h"
#include "platform/gtk/ScreenOverPages.h"

namespace corvane::platform::gtk {
namespace {

// Holds the rules of both pickers, because either one's show() may be the first to install it. The
// zero padding and minimum sizes on the buttons stop the theme from making them larger than the
// size headerButton asks for.
constexpr const char* kStyle = R"CSS(
.corvane-sheet { background-color: #ffffff; border-top: 1px solid #b0b0b0; }
.corvane-sheet-header { background-color: #3c4a5c; }
.corvane-sheet-header button { color: #ffffff; background: none; border: none;
  box-shadow: none; font-size: 15px; padding: 0; min-width: 0; min-height: 0; }
.corvane-contacts { background-color: #ffffff; }
.corvane-contacts-navbar { background-color: #000000; }
.corvane-contacts-navbar button { color: #ffffff; background: none; border: none;
  box-shadow: none; font-size: 15px; padding: 0; min-width: 0; min-height: 0; }
.corvane-contacts-navbar label.title { color: #ffffff; font-size: 17px; }
.corvane-contacts-list row { border-bottom: 1px solid #e0e0e0; padding: 0 10px; }
.corvane-contacts-name { font-size: 16px; color: #000000; }
.corvane-contacts-detail { font-size: 13px; color: #666666; }
)CSS";

// Fractions of the layout's sizes are cut off, so 44.5 becomes 44. The request is a minimum: a
// label that needs more room still widens the button.
GtkWidget* headerButton(const char* text, const char* name, double width, double height) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_name(button, name);
  gtk_widget_set_size_request(button, static_cast<int>(width), static_cast<int>(height));
  return button;
}

// Lowercases byte by byte for the contact search, so "ANN" becomes "ann".
std::string folded(std::string text) {
  // The unsigned char parameter keeps bytes above 127, as in UTF-8 names, from reaching tolower as
  // negative numbers, for which its behaviour is undefined.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// --- Date and time sheet -------------------------------------------------------------------

struct GtkDatePicker::Signals {
  static void cancelClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkDatePicker*>(data);
    // Moved out first because close() empties onCancel_. By the time the callback runs the sheet
    // is down, so it may call show() again.
    auto onCancel = std::move(self->onCancel_);
    self->close();
    if (onCancel) {
      postUnlessGone(self->alive_, std::move(onCancel));
    }
  }
  static void doneClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkDatePicker*>(data);
    // Read before close(), which drops the calendar and spin buttons; after it, current() could
    // only return initial_.
    const DateTimeValue value = self->current();
    auto onDone = std::move(self->onDone_);
    self->close();
    if (onDone) {
      postUnlessGone(self->alive_, [onDone = std::move(onDone), value] { onDone(value); });
    }
  }
};

// Taking the picker away with its sheet still up calls neither onDone_ nor onCancel_.
GtkDatePicker::~GtkDatePicker() {
  takeOffPages(sheet_.get());
}

// Starts from initial_ and overwrites just the fields the sheet lets the user change. A date sheet
// opened with 14:30 therefore still returns 14:30 beside the chosen day, and a time sheet keeps
// its date. With no widgets up the result is initial_ itself.
DateTimeValue GtkDatePicker::current() const {
  DateTimeValue value = initial_;
  if (mode_ == PickerMode::Date && calendar_ != nullptr) {
    GDateTime* date = gtk_calendar_get_date(GTK_CALENDAR(calendar_));
    if (date != nullptr) {
      value.year = g_date_time_get_year(date);
      // GDateTime counts months from 1 to 12, as g_date_time_new_local does in build(), so no
      // shift is needed in either direction.
      value.month = g_date_time_get_month(date);
      value.day = g_date_time_get_day_of_month(date);
      g_date_time_unref(date);
    }
  } else if (hour_ != nullptr && minute_ != nullptr) {
    value.hour = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(hour_));
    value.minute = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(minute_));
  }
  return value;
}

void GtkDatePicker::show(PickerMode mode, const DateTimeValue& initial,
                         std::function<void(const DateTimeValue&)> onDone,
                         std::function<void()> onCancel) {
  installStyleOnce(kStyle);
  // A show() while a sheet is up counts as a cancel for the earlier caller. The check must come
  // before close(), which resets both sheet_ and onCancel_.
  if (auto replaced = std::move(onCancel_); replaced && sheet_) {
    postUnlessGone(alive_, std::move(replaced));
  }
  close();
  onDone_ = std::move(onDone);
  onCancel_ = std::move(onCancel);
  build(mode, initial);
}

void GtkDatePicker::relayout() {
  if (sheet_) {
    // current() is evaluated before build() starts, so the value is read while the old widgets
    // still exist. It then becomes the new initial_, which carries the fields that are not on the
    // sheet through any number of resizes.
    build(mode_, current());
  }
}

void GtkDatePicker::build(PickerMode mode, const DateTimeValue& initial) {
  // Keeps at most one sheet up, and does not touch the callbacks, which show() has just set or
  // relayout() wants to keep.
  takeDown();
  mode_ = mode;
  initial_ = initial;

  const Rect window = window_.bounds();
  const auto layout = DateSheetLayout::compute(window, mode);
  const int width = static_cast<int>(window.width);

  GtkWidget* sheet = gtk_fixed_new();
  gtk_widget_add_css_class(sheet, "corvane-sheet");
  gtk_widget_set_size_request(sheet, width, static_cast<int>(layout.sheet.height));
  // Clips a picker that needs more height than the layout gives it, so that it does not draw past
  // the sheet's edge.
  gtk_widget_set_overflow(sheet, GTK_OVERFLOW_HIDDEN);

  GtkWidget* header = gtk_fixed_new();
  gtk_widget_add_css_class(header, "corvane-sheet-header");
  gtk_widget_set_size_request(header, width, static_cast<int>(DateSheetLayout::kHeaderHeight));
  GtkWidget* cancel =
      headerButton("取消", "picker-cancel", layout.cancel.width, layout.cancel.height);
  GtkWidget* done = headerButton("完成", "picker-done", layout.done.width, layout.done.height);
  gtk_fixed_put(GTK_FIXED(header), cancel, layout.cancel.x, DateSheetLayout::kButtonInset);
  gtk_fixed_put(GTK_FIXED(header), done, layout.done.x, DateSheetLayout::kButtonInset);
  g_signal_connect(cancel, "clicked", G_CALLBACK(Signals::cancelClicked), this);
  g_signal_connect(done, "clicked", G_CALLBACK(Signals::doneClicked), this);
  gtk_fixed_put(GTK_FIXED(sheet), header, 0, 0);

  GtkWidget* picker = nullptr;
  // Just one of the two kinds is set below, the calendar or the hour and minute pair; current()
  // tests these pointers before it reads them.
  calendar_ = hour_ = minute_ = nullptr;
  if (mode == PickerMode::Date) {
    picker = gtk_calendar_new();
    gtk_widget_set_name(picker, "picker-calendar");
    // Returns null for a date that does not exist, such as 30 February; the calendar then stays on
    // today, the day a new one selects.
    GDateTime* date = g_date_time_new_local(initial.year, initial.month, initial.day, 0, 0, 0);
    if (date != nullptr) {
      gtk_calendar_select_day(GTK_CALENDAR(picker), date);
      g_date_time_unref(date);
    }
    calendar_ = picker;
  } else {
    picker = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(picker, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(picker, GTK_ALIGN_CENTER);
    hour_ = gtk_spin_button_new_with_range(0, 23, 1);
    minute_ = gtk_spin_button_new_with_range(0, 59, 1);
    gtk_widget_set_name(hour_, "picker-hour");
    gtk_widget_set_name(minute_, "picker-minute");
    gtk_orientable_set_orientation(GTK_ORIENTABLE(hour_), GTK_ORIENTATION_VERTICAL);
    gtk_orientable_set_orientation(GTK_ORIENTABLE(minute_), GTK_ORIENTATION_VERTICAL);
    // Stepping up from 23 gives 0, and from 59 minutes gives 0 without moving the hour.
    gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(hour_), TRUE);
    gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(minute_), TRUE);
    // The spin button clamps to its range: an hour of 25 would show as 23.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(hour_), initial.hour);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(minute_), initial.minute);
    gtk_box_append(GTK_BOX(picker), hour_);
    gtk_box_append(GTK_BOX(picker), gtk_label_new(":"));
    gtk_box_append(GTK_BOX(picker), minute_);
  }
  // Spans the window's full width so that the picker, at its own natural width, sits in the
  // middle.
  GtkWidget* holder = gtk_center_box_new();
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(holder), picker);
  gtk_widget_set_size_request(holder, width, static_cast<int>(layout.picker.height));
  gtk_fixed_put(GTK_FIXED(sheet), holder, 0, DateSheetLayout::kHeaderHeight);

  // A new widget has a floating reference. Taking it here gives the picker its own hold on the
  // sheet, which takeDown() later releases.
  sheet_ = GObjectPtr<GtkWidget>::sink(sheet);
  putOverPages(window_, sheet, 0, layout.sheet.y);
}

void GtkDatePicker::takeDown() {
  if (sheet_) {
    takeOffPages(sheet_.get());
    sheet_.reset();
  }
  calendar_ = hour_ = minute_ = nullptr;
}

// Calls neither callback. Code that wants one to run has to move it out first, as the click
// handlers and show() do.
void GtkDatePicker::close() {
  takeDown();
  onDone_ = nullptr;
  onCancel_ = nullptr;
}

// --- Contact picker -----------------------------------------------------------------------

struct GtkContactPicker::Signals {
  static void cancelClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkContactPicker*>(data);
    auto onCancel = std::move(self->onCancel_);
    self->close();
    if (onCancel) {
      postUnlessGone(self->alive_, std::move(onCancel));
    }
  }
  static void rowActivated(GtkListBox*, GtkListBoxRow* row, gpointer data) {
    auto* self = static_cast<GtkContactPicker*>(data);
    // The index counts rows the filter hides as well. Rows are appended in the order of rows_ and
    // never sorted, so if a search leaves only the third person visible, a click there still
    // reports 2, the position in the caller's list.
    const int index = gtk_list_box_row_get_index(row);
    // A row that is no longer in a list has index -1, which must not be turned into a size_t.
    if (index < 0) {
      return;
    }
    auto onPick = std::move(self->onPick_);
    self->close();
    if (onPick) {
      postUnlessGone(self->alive_,
                     [onPick = std::move(onPick), index] { onPick(static_cast<size_t>(index)); });
    }
  }
  // Makes the list run filter() again over its rows; the new text is read there, not here.
  static void searchChanged(GtkSearchEntry*, gpointer data) {
    auto* self = static_cast<GtkContactPicker*>(data);
    if (self->list_ != nullptr) {
      gtk_list_box_invalidate_filter(GTK_LIST_BOX(self->list_));
    }
  }
  // Shows a row when the typed text occurs anywhere in the name or the detail, ignoring case: "An"
  // finds "Joanna". An empty search shows everyone.
  static gboolean filter(GtkListBoxRow* row, gpointer data) {
    auto* self = static_cast<GtkContactPicker*>(data);
    const char* typed = gtk_editable_get_text(GTK_EDITABLE(self->search_));
    const std::string query = folded(typed != nullptr ? typed : "");
    const int index = gtk_list_box_row_get_index(row);
    if (query.empty() || index < 0 || static_cast<size_t>(index) >= self->rows_.size()) {
      return TRUE;
    }
    const Row& person = self->rows_[static_cast<size_t>(index)];
    return folded(person.name).find(query) != std::string::npos ||
           folded(person.detail).find(query) != std::string::npos;
  }
};

GtkContactPicker::~GtkContactPicker() {
  takeOffPages(page_.get());
}

void GtkContactPicker::show(const std::vector<Row>& rows, std::function<void(size_t)> onPick,
                            std::function<void()> onCancel) {
  installStyleOnce(kStyle);
  if (auto replaced = std::move(onCancel_); replaced && page_) {
    postUnlessGone(alive_, std::move(replaced));
  }
  close();
  // A copy, because relayout() builds the list again long after the caller's vector may be gone,
  // and filter() looks people up in it by row index.
  rows_ = rows;
  onPick_ = std::move(onPick);
  onCancel_ = std::move(onCancel);
  build("");
}

void GtkContactPicker::relayout() {
  if (page_) {
    const char* typed = search_ != nullptr ? gtk_editable_get_text(GTK_EDITABLE(search_)) : "";
    // The text belongs to the search entry. It is copied into build()'s string argument before
    // takeDown() lets go of that entry.
    build(typed != nullptr ? typed : "");
  }
}

void GtkContactPicker::build(const std::string& search) {
  takeDown();
  const Rect window = window_.bounds();
  const auto layout = ContactPickerLayout::compute(window);
  const int width = static_cast<int>(window.width);

  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(page, "corvane-contacts");
  gtk_widget_set_size_request(page, width, static_cast<int>(window.height));

  GtkWidget* bar = gtk_center_box_new();
  gtk_widget_add_css_class(bar, "corvane-contacts-navbar");
  gtk_widget_set_size_request(bar, width, static_cast<int>(ContactPickerLayout::kBarHeight));
  GtkWidget* title = gtk_label_new("联系人");
  gtk_widget_add_css_class(title, "title");
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(bar), title);
  GtkWidget* cancel =
      headerButton("取消", "contacts-cancel", layout.cancel.width, layout.cancel.height);
  gtk_center_box_set_end_widget(GTK_CENTER_BOX(bar), cancel);
  g_signal_connect(cancel, "clicked", G_CALLBACK(Signals::cancelClicked), this);
  gtk_box_append(GTK_BOX(page), bar);

  search_ = gtk_search_entry_new();
  gtk_widget_set_name(search_, "contacts-search");
  gtk_widget_set_size_request(search_, width, static_cast<int>(ContactPickerLayout::kSearchHeight));
  gtk_editable_set_text(GTK_EDITABLE(search_), search.c_str());
  g_signal_connect(search_, "search-changed", G_CALLBACK(Signals::searchChanged), this);
  gtk_box_append(GTK_BOX(page), search_);

  list_ = gtk_list_box_new();
  gtk_widget_set_name(list_, "contacts-list");
  gtk_widget_add_css_class(list_, "corvane-contacts-list");
  // Rows do not stay highlighted, but a single click still activates them, and that is the signal
  // the pick relies on.
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_NONE);
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list_), TRUE);
  for (const Row& person : rows_) {
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_widget_set_size_request(line, -1, static_cast<int>(ContactPickerLayout::kRowHeight));
    gtk_widget_set_valign(line, GTK_ALIGN_CENTER);
    GtkWidget* name = gtk_label_new(person.name.c_str());
    gtk_widget_add_css_class(name, "corvane-contacts-name");
    gtk_label_set_xalign(GTK_LABEL(name), 0.f);
    // Both labels expand and so share the row's spare height. The name sits at the bottom of its
    // part and the detail at the top of its own, which brings the two lines together around the
    // middle of the row.
    gtk_widget_set_vexpand(name, TRUE);
    gtk_label_set_yalign(GTK_LABEL(name), 1.f);
    GtkWidget* detail = gtk_label_new(person.detail.c_str());
    gtk_widget_add_css_class(detail, "corvane-contacts-detail");
    gtk_label_set_xalign(GTK_LABEL(detail), 0.f);
    gtk_widget_set_vexpand(detail, TRUE);
    gtk_label_set_yalign(GTK_LABEL(detail), 0.f);
    gtk_box_append(GTK_BOX(line), name);
    gtk_box_append(GTK_BOX(line), detail);
    gtk_list_box_append(GTK_LIST_BOX(list_), line);
  }
  // Setting the function filters the rows at once, so search_ must already hold the restored text
  // and rows_ must match the list.
  gtk_list_box_set_filter_func(GTK_LIST_BOX(list_), Signals::filter, this, nullptr);
  g_signal_connect(list_, "row-activated", G_CALLBACK(Signals::rowActivated), this);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list_);
  // The list takes all the height that the bar and the search field leave.
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_box_append(GTK_BOX(page), scroller);

  page_ = GObjectPtr<GtkWidget>::sink(page);
  putOverPages(window_, page, 0, 0);
}

void GtkContactPicker::close() {
  takeDown();
  onPick_ = nullptr;
  onCancel_ = nullptr;
}

void GtkContactPicker::takeDown() {
  if (page_) {
    if (list_ != nullptr) {
      // GTK delays search-changed after typing, and the list may ask its filter again while it is
      // being removed. Both paths use this picker, and filter() reads search_ without a null
      // check, so they are cut before the pointers are cleared.
      g_signal_handlers_disconnect_by_data(list_, this);
      gtk_list_box_set_filter_func(GTK_LIST_BOX(list_), nullptr, nullptr, nullptr);
    }
    if (search_ != nullptr) {
      g_signal_handlers_disconnect_by_data(search_, this);
    }
    takeOffPages(page_.get());
    page_.reset();
  }
  search_ = list_ = nullptr;
}

}  // namespace corvane::platform::gtk
