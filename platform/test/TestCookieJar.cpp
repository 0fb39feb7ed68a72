/*
 * Keeps cookies in a plain list and picks them by host alone; the path is stored but plays no part
 * in matching. Storing a header records it raw, parses it into one cookie and appends that, so a
 * repeated name adds a second entry. Both callbacks run before the method returns.
 */
#include "platform/test/TestCookieJar.h"

namespace corvane::platform::test {

namespace {

std::string hostOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos)
    return "";
  const size_t from = start + 3;
  const size_t end = url.find_first_of(":/?#", from);
  return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool domainMatches(const std::string& domain, const std::string& host) {
  if (!domain.empty() && domain.front() == '.') {
    // The dot stays in the suffix test, so ".a.test" matches "a.test" and "b.a.test" but not
    // "xa.test".
    return host == domain.substr(1) || host.ends_with(domain);
  }
  return host == domain;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

void TestCookieJar::cookiesFor(const std::string& url,
                               std::function<void(std::vector<Cookie>)> done) {
  std::vector<Cookie> matching;
  for (const Cookie& cookie : cookies) {
    if (domainMatches(cookie.domain, hostOf(url)))
      matching.push_back(cookie);
  }
  done(std::move(matching));
}

void TestCookieJar::storeFromHeader(const std::string& url, const std::string& setCookie,
                                    std::function<void()> stored) {
  storedHeaders.emplace_back(url, setCookie);
  Cookie cookie;
  cookie.domain = hostOf(url);
  size_t start = 0;
  bool first = true;
  // With no further ';', `start` becomes size + 1 and ends the loop; an empty header still gets
  // one pass.
  while (start <= setCookie.size()) {
    size_t end = setCookie.find(';', start);
    if (end == std::string::npos)
      end = setCookie.size();
    const std::string part = trimmed(setCookie.substr(start, end - start));
    const size_t equals = part.find('=');
    // Without '=', `equals` is npos and the whole part becomes the name.
    const std::string name = part.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : part.substr(equals + 1);
    if (first) {
      cookie.name = name;
      cookie.value = value;
      first = false;
    } else if (name == "Domain" || name == "domain") {
      cookie.domain = value.starts_with('.') ? value : "." + value;
    } else if (name == "Path" || name == "path") {
      cookie.path = value;
    }
    start = end + 1;
  }
  cookies.push_back(cookie);
  if (stored)
    stored();
}

}  // namespace corvane::platform::test
