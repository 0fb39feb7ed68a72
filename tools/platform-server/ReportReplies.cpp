/*
 * Checks the app center's reports and answers with a short plain-text line. It keeps nothing
 * itself: the verdict depends only on the arguments, and recording is left to the caller. Unknown
 * paths give nullopt, so another source can answer them.
 */
#include "ReportReplies.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace corvane::platformserver {

namespace {

bool hasAll(const Query& query, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = query.find(name);
    if (it == query.end() || it->second.empty()) {
      return false;
    }
  }
  return true;
}

Reply text(unsigned status, const std::string& body) {
  return Reply{status, "text/plain; charset=utf-8", body + "\n"};
}

}  // namespace

std::optional<Reply> answerReport(const std::string& method, const std::string& path,
                                  const Query& query, const std::string& body) {
  if (path == "/myspace/installWidget.action" || path == "/myspace/unInstallWidget.action") {
    // The parameter names are matched exactly as spelled here, "intallAppId" included; any other
    // spelling counts as missing.
    return hasAll(query, {"txSessionKey", "portalAppId", "intallAppId", "platFormId"})
               ? text(200, "ok")
               : text(400, "txSessionKey, portalAppId, intallAppId and platFormId are needed");
  }
  if (path == "/myspace/startWidget.action") {
    return hasAll(query, {"txSessionKey", "startId"})
               ? text(200, "ok")
               : text(400, "txSessionKey and startId are needed");
  }
  if (path == "/myspace/delayInstallWidget.action" ||
      path == "/myspace/delayUnInstallWidget.action" ||
      path == "/myspace/delayStartWidget.action") {
    if (method != "POST") {
      return text(501, "a batch is sent with POST");
    }
    // With exceptions off, malformed JSON yields a discarded value that is not an array, so it
    // gets 400 just like an object does. An empty array is accepted.
    const auto batch = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    return batch.is_array() ? text(200, "ok") : text(400, "the body is not a JSON array");
  }
  return std::nullopt;
}

}  // namespace corvane::platformserver
