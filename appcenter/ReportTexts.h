#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/HttpClient.h"

namespace corvane {

// Kept start reports of one app are stored as one text: the JSON text of
// each report, joined by "&". A report's values may hold "&" themselves, so
// each piece is stored with "%" and "&" escaped ("%25", "%26").
std::string appendKeptStartReport(const std::string& kept, std::string_view reportJson);
// The JSON texts of a kept text, in the order they were added.
std::vector<std::string> keptStartReports(std::string_view kept);

// The request that sends a batch of kept reports: POST (servers refuse the
// lower-case method with 501) of the JSON array text to `baseUrl` + `path`.
net::HttpRequest reportBatchRequest(std::string_view baseUrl, std::string_view path,
                                    std::string jsonArray);

}  // namespace corvane
