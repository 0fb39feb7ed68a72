/*
 * Formats each request as a JSON line and appends it to a log file that stays open for the life of
 * the RequestLog.
 */
#include "RequestRecord.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace corvane::platformserver {

std::string recordLine(const RequestSeen& request) {
  nlohmann::json line = {{"time", request.time},
                         {"method", request.method},
                         {"path", request.path},
                         {"query", request.query},
                         {"status", request.status}};
  // An empty body or range leaves its key out, so readers must not expect either on every line.
  if (!request.body.empty()) {
    line["body"] = request.body;
  }
  if (!request.range.empty()) {
    line["range"] = request.range;
  }
  // Bytes that are not UTF-8 (a client may send anything) are replaced
  // rather than stopping the server.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RequestLog::RequestLog(const std::string& dataDir)
    : path_((std::filesystem::path(dataDir) / "requests.jsonl").string()),
      file_(nullptr, &std::fclose) {
  // The folder must exist before fopen, which does not create it. Append mode keeps the lines of
  // earlier runs.
  std::filesystem::create_directories(dataDir);
  file_.reset(std::fopen(path_.c_str(), "a"));
  if (!file_)
    throw std::runtime_error("cannot open " + path_ + ": " + std::strerror(errno));
}

void RequestLog::add(const RequestSeen& request) {
  const std::string line = recordLine(request) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_.get());
  // Without the flush, lines would wait in the stdio buffer.
  std::fflush(file_.get());
}

}  // namespace corvane::platformserver
