/*
 * Turns the outcome of an update check into JSON text. Both entry points put a result number into
 * a small object and send it through one shared serializer.
 */
#include "plugins/widget/UpdateAnswer.h"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

std::string written(const nlohmann::json& answer) {
  // Replies may hold invalid UTF-8, on which the default handler throws; replace writes U+FFFD
  // instead.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string updateAnswerJson(const std::optional<std::map<std::string, std::string>>& reply) {
  nlohmann::json answer = nlohmann::json::object();
  // Without a reply this is an empty iterator, so the condition below must test the reply first.
  const auto status = reply ? reply->find("statusCode") : decltype(reply->find("")){};
  if (!reply || status == reply->end() || status->second != "200") {
    answer["result"] = kUpdateCheckFailed;
    return written(answer);
  }
  // The status is known to be present, so one entry means nothing else came.
  if (reply->size() == 1) {
    answer["result"] = kNoUpdate;
    return written(answer);
  }
  answer["result"] = kUpdateAvailable;
  static const std::pair<const char*, const char*> kMembers[] = {{"name", "updateFileName"},
                                                                 {"url", "updateFileUrl"},
                                                                 {"size", "fileSize"},
                                                                 {"version", "version"}};
  for (const auto& [member, key] : kMembers) {
    // Absent keys are left out of the answer.
    if (auto it = reply->find(key); it != reply->end()) {
      answer[member] = it->second;
    }
  }
  return written(answer);
}

std::string noVersionAnswerJson() {
  return written(nlohmann::json{{"result", kNoVersion}});
}

}  // namespace corvane
