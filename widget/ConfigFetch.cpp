#include "widget/ConfigFetch.h"

#include <curl/curl.h>

#include <memory>

namespace corvane {

namespace {

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTotalTimeoutSeconds = 30;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct Body {
  std::string bytes;
  bool tooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* body = static_cast<Body*>(userData);
  const std::size_t length = size * count;
  if (body->bytes.size() + length > kMaxBodyBytes) {
    body->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  body->bytes.append(data, length);
  return length;
}

int stopWhenAsked(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(userData)->stop_requested() ? 1 : 0;
}

}  // namespace

std::optional<HttpReply> fetchHttpReply(const std::string& url, std::stop_token stop) {
  CurlPtr curl(curl_easy_init());
  if (!curl) {
    return std::nullopt;
  }
  Body body;
  CURL* handle = curl.get();
  // Only plain HTTP is meant here, also after redirects: a server must not
  // be able to point the engine at local files or other protocols.
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  // Whoever waits for this thread can end the transfer at once.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &stopWhenAsked);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
  if (curl_easy_perform(handle) != CURLE_OK || body.tooLarge) {
    return std::nullopt;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return HttpReply{status, std::move(body.bytes)};
}

std::optional<std::string> fetchHttpSynchronously(const std::string& url) {
  auto reply = fetchHttpReply(url);
  if (!reply || reply->status >= 400) {
    return std::nullopt;
  }
  return std::move(reply->body);
}

}  // namespace corvane
