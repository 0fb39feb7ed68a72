#pragma once

#include <map>
#include <optional>
#include <string>

namespace corvane {

// "result" of zodWidget.checkUpdate's answer.
enum UpdateResult { kUpdateAvailable = 0, kNoUpdate = 1, kUpdateCheckFailed = 2, kNoVersion = 3 };

// The JSON text page script receives for an update reply (absent when the
// request got no response): result 0 with "name", "url", "size" and
// "version" when the reply names an update, 1 when it names none, 2 for any
// status other than 200 or no response at all.
std::string updateAnswerJson(const std::optional<std::map<std::string, std::string>>& reply);
// The answer for a widget without a version or app id.
std::string noVersionAnswerJson();

}  // namespace corvane
