/*
 * Checks the texts a page passes for a date or time, turns them into a starting value and shows
 * the platform's picker sheet. Out-of-range numbers are reported as errors, while texts that
 * merely make no valid value fall back to the present time. Both pickers share show() and the
 * open_ flag, so one plugin object has at most one sheet up. The chosen value returns as JSON
 * through a callback that first checks the plugin still lives.
 */
#include "plugins/control/EUExControl.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {
namespace {

constexpr int kPluginNumber = 5;
constexpr int kDatePickerMethod = 1;
constexpr int kTimePickerMethod = 2;

// The whole text as a number of at most `digits` digits; absent otherwise.
std::optional<int> digitsValue(const std::string& text, size_t minDigits, size_t maxDigits) {
  // The length limit also keeps the number far from overflowing int, as the callers allow four
  // digits at most.
  if (text.size() < minDigits || text.size() > maxDigits) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end must be checked to refuse
  // "12a". It also accepts a minus sign, which is refused here.
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
      text.front() == '+') {
    return std::nullopt;
  }
  return value;
}

bool isLeapYear(int year) {
  // 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; parseDate checks that before it calls.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

EUExControl::~EUExControl() {
  closeSheet();
}

const EUExControl::MethodTable& EUExControl::methodTable() {
  static const MethodTable table{
      {"openDatePicker", &EUExControl::openDatePicker},
      {"openTimePicker", &EUExControl::openTimePicker},
  };
  return table;
}

std::function<std::time_t()>& EUExControl::clock() {
  // Returned by reference, so assigning to clock() replaces the source for every later now().
  static std::function<std::time_t()> source = [] { return std::time(nullptr); };
  return source;
}

platform::DateTimeValue EUExControl::now() {
  const std::time_t t = clock()();
  std::tm local{};
  localtime_r(&t, &local);
  // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return platform::DateTimeValue{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string EUExControl::valueJson(const platform::DateTimeValue& value) {
  nlohmann::ordered_json json;
  json["year"] = value.year;
  json["month"] = value.month;
  json["day"] = value.day;
  json["hour"] = value.hour;
  json["minute"] = value.minute;
  json["second"] = value.second;
  return json.dump();
}

std::optional<platform::DateTimeValue> EUExControl::parseDate(const std::string& year,
                                                              const std::string& month,
                                                              const std::string& day) {
  const auto y = digitsValue(year, 1, 4);
  const auto m = digitsValue(month, 1, 2);
  const auto d = digitsValue(day, 1, 2);
  // The order matters: year and month are checked before daysInMonth uses them. 2023-2-29 is
  // refused because 29 exceeds 28, while 2024-2-29 passes.
  if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) {
    return std::nullopt;
  }
  return platform::DateTimeValue{*y, *m, *d, 0, 0, 0};
}

void EUExControl::openDatePicker(const std::vector<std::string>& args) {
  const std::string& year = arg(args, 0);
  const std::string& month = arg(args, 1);
  const std::string& day = arg(args, 2);
  // A month given as 0 names no month; it is refused like 13.
  const bool monthZero = !month.empty() && month.find_first_not_of('0') == std::string::npos;
  // The upper limits alone would let month 0 through, hence the separate test.
  if (opIdValue(year) > 9999 || opIdValue(month) > 12 || opIdValue(day) >= 32 || monthZero) {
    jsFailedWithOpId(0, kPluginNumber, kDatePickerMethod, ErrorKind::BadArgument);
    return;
  }
  std::optional<platform::DateTimeValue> initial;
  // A day within the limits can still be missing from its month: April 31 passes the check above,
  // parseDate gives nothing, and the picker opens on today.
  if (!year.empty() && !month.empty() && !day.empty()) {
    initial = parseDate(year, month, day);
  }
  show(platform::PickerMode::Date, initial.value_or(now()));
}

void EUExControl::openTimePicker(const std::vector<std::string>& args) {
  const std::string& hour = arg(args, 0);
  const std::string& minute = arg(args, 1);
  // 24:00 and a 60th minute are no times of the wheels; they are refused.
  if (opIdValue(hour) > 23 || opIdValue(minute) > 59) {
    jsFailedWithOpId(0, kPluginNumber, kTimePickerMethod, ErrorKind::BadArgument);
    return;
  }
  // The date part stays today's; only the time is replaced below.
  platform::DateTimeValue initial = now();
  const auto h = digitsValue(hour, 1, 2);
  const auto m = digitsValue(minute, 1, 2);
  // Both texts must be valid, so an hour without a minute leaves the present time unchanged.
  if (h && m) {
    initial.hour = *h;
    initial.minute = *m;
    initial.second = 0;
  }
  show(platform::PickerMode::Time, initial);
}

void EUExControl::show(platform::PickerMode mode, const platform::DateTimeValue& initial) {
  // A request made while a sheet is up is dropped without an answer, unlike a bad argument, which
  // is reported before this point.
  if (open_ || meBrwView() == nullptr) {
    return;
  }
  platform::DatePickerUi* picker = meBrwView()->platform().datePicker();
  if (picker == nullptr) {
    jsFailedWithOpId(0, kPluginNumber,
                     mode == platform::PickerMode::Date ? kDatePickerMethod : kTimePickerMethod,
                     ErrorKind::NotSupported);
    return;
  }
  // Set before show(), so that a callback running inside the call has the last word on the flag.
  open_ = true;
  std::weak_ptr<int> alive = alive_;
  picker->show(
      mode, initial,
      [this, alive, mode](const platform::DateTimeValue& value) {
        if (alive.expired()) {
          return;
        }
        // Cleared before the page is answered, so the page can open another picker in response.
        open_ = false;
        jsSuccessWithText(mode == platform::PickerMode::Date ? "zodControl.cbOpenDatePicker"
                                                             : "zodControl.cbOpenTimePicker",
                          0, kDataJson, valueJson(value));
      },
      [this, alive] {
        if (!alive.expired()) {
          open_ = false;
        }
      });
}

void EUExControl::closeSheet() {
  if (open_ && meBrwView() != nullptr) {
    if (auto* picker = meBrwView()->platform().datePicker()) {
      picker->close();
    }
  }
  // Cleared even when no picker could be reached, otherwise the next open would be ignored.
  open_ = false;
}

void EUExControl::clean() {
  closeSheet();
}

}  // namespace corvane
