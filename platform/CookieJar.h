#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// One cookie as the store keeps it.
struct Cookie {
  std::string name;
  std::string value;
  // The host it belongs to; with a leading dot it also holds for subdomains.
  std::string domain;
  std::string path = "/";
  bool secure = false;
  // Seconds since the epoch; 0 for a cookie that lasts the session.
  std::int64_t expires = 0;
};

// The cookies the web views keep, shared with the engine's own requests so
// that a login made by a page holds for the engine and the other way round.
class CookieJar {
 public:
  virtual ~CookieJar() = default;
  // The cookies the store would send to `url`, delivered on the main loop.
  virtual void cookiesFor(const std::string& url,
                          std::function<void(std::vector<Cookie>)> done) = 0;
  // Keeps a cookie the server at `url` set with this Set-Cookie header
  // value; `stored` is called on the main loop once pages can see it.
  virtual void storeFromHeader(const std::string& url, const std::string& setCookie,
                               std::function<void()> stored) = 0;
};

}  // namespace corvane::platform
