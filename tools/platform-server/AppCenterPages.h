#pragma once

#include <functional>
#include <optional>
#include <string>

#include "PlatformReplies.h"

namespace corvane::platformserver {

// The app center's server pages: the session key, the login widget's page
// (a simple form whose page hands the result to appCenterLoginResult) and
// the more-apps page (every offered widget with a button that asks the
// engine to download it). `newKey` makes a fresh session key. Absent for
// paths these pages do not serve.
std::optional<Reply> answerAppCenterPage(const std::string& appsDir, const std::string& baseUrl,
                                         const std::string& path, const Query& query,
                                         const std::function<std::string()>& newKey);

}  // namespace corvane::platformserver
