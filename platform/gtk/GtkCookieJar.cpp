/*
 * Reads and writes WebKit's cookie store through its asynchronous calls. Each request puts its
 * callback on the heap, and the completion lambda takes it back, converts the result and answers
 * from the main loop.
 */
#include "platform/gtk/GtkCookieJar.h"

#include <webkit/webkit.h>

#include <memory>

namespace corvane::platform::gtk {

namespace {

Cookie fromSoup(SoupCookie* soup) {
  Cookie cookie;
  cookie.name = soup_cookie_get_name(soup);
  cookie.value = soup_cookie_get_value(soup);
  cookie.domain = soup_cookie_get_domain(soup);
  cookie.path = soup_cookie_get_path(soup);
  cookie.secure = soup_cookie_get_secure(soup) != FALSE;
  // A session cookie has no expiry date; the field then keeps its default.
  if (GDateTime* expires = soup_cookie_get_expires(soup)) {
    cookie.expires = g_date_time_to_unix(expires);
  }
  return cookie;
}

}  // namespace

void GtkCookieJar::cookiesFor(const std::string& url,
                              std::function<void(std::vector<Cookie>)> done) {
  auto* pending = new std::function<void(std::vector<Cookie>)>(std::move(done));
  webkit_cookie_manager_get_cookies(
      manager_, url.c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::vector<Cookie>)>> answer(
            static_cast<std::function<void(std::vector<Cookie>)>*>(data));
        // A failed lookup gives a null list, just as an empty one does, so the caller receives an
        // empty vector in both cases.
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                               result, nullptr);
        std::vector<Cookie> cookies;
        for (GList* item = list; item != nullptr; item = item->next) {
          cookies.push_back(fromSoup(static_cast<SoupCookie*>(item->data)));
        }
        // The list and its cookies belong to this callback, and both are freed once converted.
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        (*answer)(std::move(cookies));
      },
      pending);
}

void GtkCookieJar::storeFromHeader(const std::string& url, const std::string& setCookie,
                                   std::function<void()> stored) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // The address supplies the domain and path that the header leaves out. It is needed only while
  // parsing and can be released straight after.
  SoupCookie* cookie = uri != nullptr ? soup_cookie_parse(setCookie.c_str(), uri) : nullptr;
  if (uri != nullptr) {
    g_uri_unref(uri);
  }
  if (cookie == nullptr) {
    // Not a cookie the store would take; nothing to wait for.
    if (stored) {
      // This answer comes before storeFromHeader() returns, unlike the one after a real store.
      stored();
    }
    return;
  }
  auto* pending = new std::function<void()>(std::move(stored));
  webkit_cookie_manager_add_cookie(
      manager_, cookie, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> answer(static_cast<std::function<void()>*>(data));
        // The outcome is not looked at: `stored` means that the attempt is over, not that the
        // cookie was accepted.
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        if (*answer) {
          (*answer)();
        }
      },
      pending);
  // The store does not take ownership of the cookie passed to it, so it is freed here.
  soup_cookie_free(cookie);
}

}  // namespace corvane::platform::gtk
