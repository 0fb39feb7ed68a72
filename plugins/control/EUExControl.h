#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/PickerUi.h"

namespace corvane {

// zodControl: a date picker and a time picker in a sheet over the page,
// answering the chosen value as JSON when the user taps "完成".
class EUExControl : public EUExPlugin<EUExControl> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExControl() override;

  static const MethodTable& methodTable();

  // (year, month, day): the date picker on that date, on today when any
  // text is empty or the date does not exist. Error 1050101 for a year
  // above 9999, a month outside 1-12 or a day above 31.
  void openDatePicker(const std::vector<std::string>& args);
  // (hour, minute): the time picker on that time, on now when the texts do
  // not make one. Error 1050201 for an hour above 23 or a minute above 59.
  void openTimePicker(const std::vector<std::string>& args);

  // The sheet goes with the page that opened it.
  void clean() override;

  // The answer's JSON for a value.
  static std::string valueJson(const platform::DateTimeValue& value);
  // The date of "yyyy-MM-dd" read strictly, at midnight; absent when the
  // text is not such a date.
  static std::optional<platform::DateTimeValue> parseDate(const std::string& year,
                                                          const std::string& month,
                                                          const std::string& day);
  // Where the plugin reads the time; tests set it.
  static std::function<std::time_t()>& clock();

 private:
  void show(platform::PickerMode mode, const platform::DateTimeValue& initial);
  void closeSheet();
  static platform::DateTimeValue now();

  bool open_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
