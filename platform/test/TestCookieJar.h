#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/CookieJar.h"

namespace corvane::platform::test {

// An in-memory cookie store: answers at once with the cookies whose domain
// matches the address's host, and keeps each Set-Cookie header it is given
// (name and value, Domain and Path).
class TestCookieJar final : public CookieJar {
 public:
  void cookiesFor(const std::string& url, std::function<void(std::vector<Cookie>)> done) override;
  void storeFromHeader(const std::string& url, const std::string& setCookie,
                       std::function<void()> stored) override;

  std::vector<Cookie> cookies;
  // (address, header) of every cookie stored, in order.
  std::vector<std::pair<std::string, std::string>> storedHeaders;
};

}  // namespace corvane::platform::test
