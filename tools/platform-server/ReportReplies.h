#pragma once

#include <optional>
#include <string>

#include "PlatformReplies.h"

namespace corvane::platformserver {

// The app center's reports: install, removal and start reports (GET) and
// the batches that send kept ones again (POST of a JSON array). The
// server records them; it answers 200 to a complete report, 400 to one
// that lacks a value or a batch that is not a JSON array, and 501 to a
// batch sent with another method. Absent for other paths.
std::optional<Reply> answerReport(const std::string& method, const std::string& path,
                                  const Query& query, const std::string& body);

}  // namespace corvane::platformserver
