#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace corvane::base {

// One line of the engine log: the local time as "yyyy-MM-dd hh:mm:ss"
// (hours on the 12-hour clock, without a day-half marker), ":  ", the text
// and "\r\n".
std::string formatLogLine(std::string_view text, const std::tm& localTime);

}  // namespace corvane::base
