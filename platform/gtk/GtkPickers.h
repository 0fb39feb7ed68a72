#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PickerUi.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The date and time sheet (see PickerLayout.h), put over the pages in the
// engine's window. Widget names: "picker-cancel", "picker-done",
// "picker-calendar", "picker-hour", "picker-minute".
class GtkDatePicker final : public DatePickerUi {
 public:
  explicit GtkDatePicker(GtkNativeWindow& window) : window_(window) {}
  ~GtkDatePicker() override;
  GtkDatePicker(const GtkDatePicker&) = delete;
  GtkDatePicker& operator=(const GtkDatePicker&) = delete;

  void show(PickerMode mode, const DateTimeValue& initial,
            std::function<void(const DateTimeValue&)> onDone,
            std::function<void()> onCancel) override;
  void close() override;
  // Lays the sheet out again for the window's new size, keeping the value
  // on the picker; nothing when no sheet is up.
  void relayout();

 private:
  struct Signals;
  // Puts up the sheet for `mode` with `value` chosen.
  void build(PickerMode mode, const DateTimeValue& value);
  void takeDown();
  // The value on the picker now.
  DateTimeValue current() const;

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> sheet_;
  GtkWidget* calendar_ = nullptr;
  GtkWidget* hour_ = nullptr;
  GtkWidget* minute_ = nullptr;
  PickerMode mode_ = PickerMode::Date;
  DateTimeValue initial_;
  std::function<void(const DateTimeValue&)> onDone_;
  std::function<void()> onCancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The contact picker (see PickerLayout.h): the people in a list the search
// field filters as the user types. Widget names: "contacts-cancel",
// "contacts-search", "contacts-list".
class GtkContactPicker final : public ContactPickerUi {
 public:
  explicit GtkContactPicker(GtkNativeWindow& window) : window_(window) {}
  ~GtkContactPicker() override;
  GtkContactPicker(const GtkContactPicker&) = delete;
  GtkContactPicker& operator=(const GtkContactPicker&) = delete;

  void show(const std::vector<Row>& rows, std::function<void(size_t index)> onPick,
            std::function<void()> onCancel) override;
  void close() override;
  // Lays the list out again for the window's new size, keeping what was
  // typed into the search field; nothing when no list is up.
  void relayout();

 private:
  struct Signals;
  void build(const std::string& search);
  void takeDown();

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* search_ = nullptr;
  GtkWidget* list_ = nullptr;
  std::vector<Row> rows_;
  std::function<void(size_t)> onPick_;
  std::function<void()> onCancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
