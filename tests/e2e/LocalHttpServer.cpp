/*
 * Answers HTTP requests on the loopback address from a table of replies keyed by path, which serve
 * and serveStatus fill. Requests reach handle through the main context, so a test has to keep that
 * running while it waits for an answer. The table is read anew for each request, so a reply can be
 * replaced between two of them.
 */
#include "LocalHttpServer.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <iostream>

namespace corvane::e2e {

LocalHttpServer::LocalHttpServer() : server_(soup_server_new(nullptr, nullptr)) {
  // A null path registers the handler for every path. The lambda captures nothing so that it
  // converts to a C callback; the object travels as user data instead.
  soup_server_add_handler(
      server_, nullptr,
      [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
         gpointer self) { handle(server, message, path, query, self); },
      this, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system pick a free one, which is read back below for url().
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::cerr << "local HTTP server: " << (error ? error->message : "cannot listen") << "\n";
    std::abort();
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LocalHttpServer::~LocalHttpServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void LocalHttpServer::serve(const std::string& path, const std::string& body,
                            const std::string& contentType) {
  replies_[path] = Reply{body, contentType};
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::serveStatus(const std::string& path, unsigned status) {
  replies_[path] = Reply{"", "text/plain", status};
}

void LocalHttpServer::handle(SoupServer*, void* message, const char* path, void*, void* self) {
  auto* server = static_cast<LocalHttpServer*>(self);
  auto* reply = static_cast<SoupServerMessage*>(message);
  auto it = server->replies_.find(path ? path : "");
  if (it == server->replies_.end()) {
    soup_server_message_set_status(reply, 404, nullptr);
    return;
  }
  soup_server_message_set_status(reply, it->second.status, nullptr);
  // The message gets its own copy of the body, so a later serve() on this path cannot pull the
  // bytes away while they are being sent.
  soup_server_message_set_response(reply, it->second.contentType.c_str(), SOUP_MEMORY_COPY,
                                   it->second.body.data(), it->second.body.size());
}

}  // namespace corvane::e2e
