/*
 * Packs several report texts into one string and back, and builds the POST that sends a batch.
 * Escaping on the way in leaves "&" free to act as separator, so splitting comes first and
 * unescaping second.
 */
#include "appcenter/ReportTexts.h"

namespace corvane {

namespace {

// "%" is escaped too, so a literal "%26" survives: "%26&" becomes "%2526%26".
std::string escapePiece(std::string_view piece) {
  std::string out;
  for (char c : piece) {
    if (c == '%') {
      out += "%25";
    } else if (c == '&') {
      out += "%26";
    } else {
      out += c;
    }
  }
  return out;
}

// Output is not scanned again, so "%2526" gives "%26" and not "&". Any other "%" passes through
// unchanged.
std::string unescapePiece(std::string_view piece) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '%' && piece.substr(i, 3) == "%25") {
      out += '%';
      i += 2;
    } else if (piece[i] == '%' && piece.substr(i, 3) == "%26") {
      out += '&';
      i += 2;
    } else {
      out += piece[i];
    }
  }
  return out;
}

}  // namespace

std::string appendKeptStartReport(const std::string& kept, std::string_view reportJson) {
  return kept.empty() ? escapePiece(reportJson) : kept + "&" + escapePiece(reportJson);
}

std::vector<std::string> keptStartReports(std::string_view kept) {
  std::vector<std::string> reports;
  while (!kept.empty()) {
    const std::size_t end = kept.find('&');
    const std::string_view piece = kept.substr(0, end);
    // Empty pieces, as from a doubled "&", yield no report.
    if (!piece.empty())
      reports.push_back(unescapePiece(piece));
    if (end == std::string_view::npos)
      break;
    kept.remove_prefix(end + 1);
  }
  return reports;
}

net::HttpRequest reportBatchRequest(std::string_view baseUrl, std::string_view path,
                                    std::string jsonArray) {
  net::HttpRequest request;
  std::string url(baseUrl);
  // Trailing slashes go, so `path` has to bring its own leading one.
  while (!url.empty() && url.back() == '/')
    url.pop_back();
  request.url = url + std::string(path);
  request.method = "POST";
  request.rawBody = std::move(jsonArray);
  return request;
}

}  // namespace corvane
