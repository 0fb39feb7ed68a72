#pragma once

#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// What an "http://" server answered: its status and body.
struct HttpReply {
  long status = 0;
  std::string body;
};

// The reply to a GET of an "http://" address, fetched on the calling thread.
// Absent on any transport failure, a body too large for a small document, or
// when `stop` is requested while it runs.
std::optional<HttpReply> fetchHttpReply(const std::string& url, std::stop_token stop = {});

// The body of an "http://" address, fetched on the calling thread. Absent on
// any transport failure, an HTTP error status, or a body too large for a
// configuration file.
std::optional<std::string> fetchHttpSynchronously(const std::string& url);

}  // namespace corvane
