#pragma once

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "widget/WWidget.h"

namespace corvane {

// The values of an update reply: "statusCode" (the HTTP status), the
// attributes of every element, and every element's name with its text.
using UpdateReply = std::map<std::string, std::string>;

// Reads the reply of a widget's update address.
class UpdateParser {
 public:
  // A body that is empty or not XML adds nothing to the status.
  static UpdateReply parse(long status, std::string_view body);
};

// The update address of `widget` with its query: "?appId=…&ver=…&platform=0"
// appended, or the same after "&" when the address already has a query.
// Absent when the widget lacks an app id, a version or an update address.
std::optional<std::string> updateRequestAddress(const WWidget& widget);

// Asks the widget's update address whether a newer version exists, on the
// calling thread. Absent when the widget lacks what the request needs, the
// address is not "http://", or no response came (also when `stop` was
// requested meanwhile).
std::optional<UpdateReply> wgtUpdate(const WWidget& widget, std::stop_token stop = {});

}  // namespace corvane
