#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "net/HttpClient.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace corvane::net {

// The HTTP client over libcurl's multi interface, driven by a GLib main
// context: curl's sockets and its timer become GLib sources, so every
// transfer runs on the thread of that context and no thread is started.
class CurlHttpClient final : public HttpClient {
 public:
  // `context` null: the default main context.
  explicit CurlHttpClient(GMainContext* context = nullptr);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::unique_ptr<HttpTransfer> start(HttpRequest request, HttpEvents events) override;

  struct Job;

 private:
  class Handle;
  friend class Handle;
  // The callbacks curl and GLib call, with the exact types they expect.
  struct Glue;
  friend struct Glue;

  void watch(int fd, int what);
  void unwatch(int fd);
  void setTimer(long timeoutMs);
  void drive(int fd, int flags);
  void collectFinished();
  void launch(const std::shared_ptr<Job>& job);
  void finish(const std::shared_ptr<Job>& job, int code);
  // Ends the job with a time-out once it has been idle for its time-out.
  void watchIdle(const std::shared_ptr<Job>& job, std::int64_t afterMs);
  void cancel(const std::shared_ptr<Job>& job);
  void release(const std::shared_ptr<Job>& job);

  GMainContext* context_;
  void* multi_;
  GSource* timer_ = nullptr;
  std::map<int, GSource*> sockets_;
  std::map<void*, std::shared_ptr<Job>> running_;
  // Jobs cancelled while curl was calling back; released once it returned.
  std::vector<std::shared_ptr<Job>> cancelledInCallback_;
  int insideCurl_ = 0;
};

}  // namespace corvane::net
