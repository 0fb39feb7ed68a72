#pragma once

#include "platform/CookieJar.h"

typedef struct _WebKitCookieManager WebKitCookieManager;

namespace corvane::platform::gtk {

// The cookies of WebKit's network session, which the web views use, opened
// to the engine's own requests.
class GtkCookieJar final : public CookieJar {
 public:
  // `manager` belongs to the session, which outlives the jar.
  explicit GtkCookieJar(WebKitCookieManager* manager) : manager_(manager) {}

  void cookiesFor(const std::string& url, std::function<void(std::vector<Cookie>)> done) override;
  void storeFromHeader(const std::string& url, const std::string& setCookie,
                       std::function<void()> stored) override;

 private:
  WebKitCookieManager* manager_;
};

}  // namespace corvane::platform::gtk
