#pragma once

#include <map>
#include <string>

typedef struct _SoupServer SoupServer;

namespace corvane::e2e {

// An HTTP server on 127.0.0.1 at a free port, served from the default main
// context: pages and answers that tests put in place by path.
class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves `body` with `contentType` at `path` (e.g. "/page.html").
  void serve(const std::string& path, const std::string& body,
             const std::string& contentType = "text/html; charset=utf-8");
  // Answers `path` with `status` and an empty body.
  void serveStatus(const std::string& path, unsigned status);
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path) const;

 private:
  struct Reply {
    std::string body;
    std::string contentType;
    unsigned status = 200;
  };
  static void handle(SoupServer*, void* message, const char* path, void*, void* self);

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Reply> replies_;
};

}  // namespace corvane::e2e
