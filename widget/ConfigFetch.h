#pragma once

#include <optional>
#include <string>

namespace corvane {

// The body of an "http://" address, fetched on the calling thread. Absent on
// any transport failure, an HTTP error status, or a body too large for a
// configuration file.
std::optional<std::string> fetchHttpSynchronously(const std::string& url);

}  // namespace corvane
