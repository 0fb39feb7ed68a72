#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace corvane::platformserver {

// One request as the server saw it.
struct RequestSeen {
  std::string time;  // ISO 8601, UTC
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string body;
  unsigned status = 0;
  // The Range header asked for; the HTTP server then answers 206 with those
  // bytes of the whole reply recorded under `status`.
  std::string range{};
};

// The request as one line of JSON (no line feed at the end).
std::string recordLine(const RequestSeen& request);

// Appends one line per request to "requests.jsonl" in a data folder,
// flushed at once so that a reader (a test, a tail) sees it while the
// server runs.
class RequestLog {
 public:
  // Creates the folder when missing. Throws std::runtime_error when the
  // file cannot be opened.
  explicit RequestLog(const std::string& dataDir);

  void add(const RequestSeen& request);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

}  // namespace corvane::platformserver
