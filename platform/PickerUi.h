#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// A date and a time of day on the Gregorian calendar, local time.
struct DateTimeValue {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
};

enum class PickerMode { Date, Time };

// A sheet at the bottom of the window with a header bar ("取消" on the left,
// "完成" on the right) above a date or a time picker.
class DatePickerUi {
 public:
  virtual ~DatePickerUi() = default;
  // Shows the sheet with `initial` chosen. `onDone` receives the value on
  // the wheels when the user taps "完成", `onCancel` is called for "取消";
  // the sheet is gone before either is called. Showing while a sheet is up
  // replaces it: the replaced sheet's owner hears `onCancel`.
  virtual void show(PickerMode mode, const DateTimeValue& initial,
                    std::function<void(const DateTimeValue&)> onDone,
                    std::function<void()> onCancel) = 0;
  // Takes the sheet away without a report.
  virtual void close() = 0;
};

// A full-window list of people with a search field, drawn by the engine.
class ContactPickerUi {
 public:
  virtual ~ContactPickerUi() = default;
  struct Row {
    std::string name;
    std::string detail;  // the phone number, else the e-mail address
  };
  // Shows the list. `onPick` receives the index into `rows` of the person
  // the user picked, `onCancel` is called when the user backs out or another
  // list replaces this one; the picker is gone before either is called.
  virtual void show(const std::vector<Row>& rows, std::function<void(size_t index)> onPick,
                    std::function<void()> onCancel) = 0;
  virtual void close() = 0;
};

}  // namespace corvane::platform
