#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/FormBody.h"

namespace corvane::platform {
class CookieJar;
}

namespace corvane::net {

// What a download does with bytes already in its file.
enum class ResumeMode { StartOver, Continue };

// Where a download's body goes: a file written as the bytes arrive, so that
// the body never has to fit in memory.
struct FileTarget {
  std::string path;
  ResumeMode resume = ResumeMode::StartOver;
};

// One HTTP request. Redirects are followed; the status code is reported,
// not judged, except for downloads into a file (see HttpEvents::onDone).
struct HttpRequest {
  std::string url;
  std::string method = "GET";  // "GET" or "POST"
  // The longest the request may wait for its connection or go without
  // sending or receiving a byte; zero means no limit. Any positive value is
  // honoured to the millisecond.
  std::chrono::milliseconds timeout{0};
  // A POST body sent as it is (URL-encoded form content type).
  std::optional<std::string> rawBody;
  // A POST form: URL-encoded while it holds only text fields, multipart
  // once a file is attached.
  FormBody form;
  // Absent: the body is handed over in blocks through HttpEvents::onBody.
  std::optional<FileTarget> file;
  // The cookies shared with the pages; null for a request without cookies.
  platform::CookieJar* cookies = nullptr;
};

// The head of the final response (after redirects).
struct ResponseHead {
  long status = 0;
  // The Content-Length of this response's body, when it gave one.
  std::optional<std::int64_t> contentLength;
  // Bytes of a file download kept from an earlier attempt; the response
  // carries the rest.
  std::int64_t resumedFrom = 0;
};

struct HttpOutcome {
  bool succeeded = false;
  long status = 0;
  std::string error;  // why it failed; empty on success
};

// Callbacks of one request, all on the main loop. None is called after the
// transfer was cancelled (its handle destroyed).
struct HttpEvents {
  std::function<void(const ResponseHead&)> onResponse;
  // A block of the body of a request without a file target.
  std::function<void(std::string_view block)> onBody;
  // Body bytes received since the last call (both kinds of target).
  std::function<void(std::int64_t bytes)> onReceived;
  // Request body bytes sent since the last call.
  std::function<void(std::int64_t bytes)> onSent;
  // The end. A file download fails on an error status (400 and above) and
  // keeps the partial file it had; other requests succeed with any status.
  std::function<void(const HttpOutcome&)> onDone;
};

// A running request. Destroying the handle cancels the request; no
// callback follows.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

 protected:
  HttpTransfer() = default;
};

// The engine's HTTP client: every transfer runs on the main loop.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::unique_ptr<HttpTransfer> start(HttpRequest request, HttpEvents events) = 0;
};

// The engine's one client, serving the default GLib main context. Made on
// first use and kept until the process ends.
HttpClient& engineHttpClient();

}  // namespace corvane::net
