// The platform server of ./corvane platform-server: the registration and
// start-up report exchanges a widget engine speaks, the app center's lists,
// archives, pages and reports, and the advertisement page, on 127.0.0.1,
// recording every request it receives as one JSON line in the data folder.
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "AdvertisementPages.h"
#include "AppCatalog.h"
#include "AppCenterPages.h"
#include "PlatformReplies.h"
#include "ReportReplies.h"
#include "RequestRecord.h"

namespace ps = corvane::platformserver;

namespace {

struct Options {
  unsigned port = 8470;
  std::string appsDir;
  std::string dataDir = "platform-data";
  std::string adsDir;
  // Unset means the option was not given, which main must tell apart from an explicit 0.
  std::optional<int> adStatus;
  std::string adDigestText;
};

// Ends the process with status 2 and never returns, so parseOptions can carry on after a failed
// check without an else.
[[noreturn]] void usage(const std::string& problem) {
  std::cerr
      << "corvane-platform-server: " << problem << "\n"
      << "usage: corvane-platform-server [--port N] [--apps DIR] [--data DIR]\n"
      << "                               [--ads DIR] [--ad-status 0|1] [--ad-digest-text TEXT]\n";
  std::exit(2);
}

// Options come as name and value pairs, and each pass of the loop consumes both. When an option is
// repeated, the later value wins.
Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // The name is checked before its value, so an unknown last argument is reported as unknown and
    // not as lacking a value.
    if (name != "--port" && name != "--apps" && name != "--data" && name != "--ads" &&
        name != "--ad-status" && name != "--ad-digest-text")
      usage("unknown option " + name);
    if (i + 1 >= argc)
      usage(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--port") {
      char* end = nullptr;
      const unsigned long port = std::strtoul(value.c_str(), &end, 10);
      // strtoul stops at the first character it cannot use, so "80x" leaves end at the x and is
      // refused. "70000" is over the range, and "-1" wraps to a huge number that fails the same
      // test. 0 passes and lets the system pick a port.
      if (value.empty() || *end != '\0' || port > 65535)
        usage("not a port: " + value);
      options.port = static_cast<unsigned>(port);
    } else if (name == "--apps") {
      options.appsDir = value;
    } else if (name == "--ads") {
      options.adsDir = value;
    } else if (name == "--ad-status") {
      if (value != "0" && value != "1")
        usage("--ad-status is 0 or 1, not " + value);
      options.adStatus = value == "1" ? 1 : 0;
    } else if (name == "--ad-digest-text") {
      options.adDigestText = value;
    } else {
      // Only --data is left here because of the name check at the top of the loop; a new option
      // needs both an entry there and a branch of its own.
      options.dataDir = value;
    }
  }
  return options;
}

std::string nowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  // The formatted time takes 20 characters and a terminating null, well within the buffer.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A random UUID has 36 characters, 4 of them hyphens, so the id is 32 hex digits. The session keys
// of the app center pages are made by this function too.
std::string newPlatformId() {
  std::unique_ptr<char, decltype(&g_free)> uuid(g_uuid_string_random(), &g_free);
  std::string id;
  for (const char* c = uuid.get(); *c; ++c) {
    if (*c != '-')
      id += *c;
  }
  return id;
}

// What the request handler needs between calls. main owns it and passes its address to libsoup as
// plain user data, so it must outlive the SoupServer.
struct Server {
  ps::PlatformReplies replies{&newPlatformId};
  std::string appsDir;
  ps::AdvertisementSettings ads;
  std::string baseUrl;
  std::unique_ptr<ps::RequestLog> log;
};

// Runs from the main loop for every request: copies the request into a RequestSeen, asks the reply
// sources in turn, logs the outcome, then sets the response.
void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
            gpointer data) {
  auto* server = static_cast<Server*>(data);
  ps::RequestSeen seen;
  seen.time = nowUtc();
  seen.method = soup_server_message_get_method(message);
  seen.path = path ? path : "";
  // libsoup passes a null table when the address has no query; seen.query then stays empty.
  if (query) {
    GHashTableIter it;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, query);
    while (g_hash_table_iter_next(&it, &key, &value)) {
      seen.query[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
    }
  }
  if (const char* range =
          soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range")) {
    seen.range = range;
  }
  if (SoupMessageBody* body = soup_server_message_get_request_body(message)) {
    // flatten returns a reference the caller owns, hence the unref below. The bytes are copied
    // into seen.body before it is dropped.
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* start = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The data pointer may be null for an empty body.
    if (start)
      seen.body.assign(start, size);
    g_bytes_unref(bytes);
  }

  // The first source to claim the path wins, and later ones are asked only after nullopt.
  // PlatformReplies comes last because it has an answer for any path, 404 for the unknown ones.
  std::optional<ps::Reply> special =
      ps::answerReport(seen.method, seen.path, seen.query, seen.body);
  if (!special) {
    special = ps::answerAppCenterPage(server->appsDir, server->baseUrl, seen.path, seen.query,
                                      &newPlatformId);
  }
  if (!special) {
    special = ps::answerCatalog(server->appsDir, server->baseUrl, seen.path);
  }
  if (!special) {
    special = ps::answerAdvertisement(server->ads, seen.path, seen.query);
  }
  const ps::Reply reply = special ? *special : server->replies.answer(seen.path, seen.query);
  seen.status = reply.status;
  // The line is written and flushed before the response is set, so a client that has its reply can
  // already find the request in the log.
  server->log->add(seen);

  soup_server_message_set_status(message, reply.status, nullptr);
  // The reply is a local that ends with this function, so libsoup has to take its own copy of the
  // body.
  soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY,
                                   reply.body.data(), reply.body.size());
}

// GLib calls this from the main loop and not inside the signal handler, so quitting the loop here
// is allowed.
gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  Server state;
  // Advertisements are on when asked for, or when a folder of them is given.
  ps::StartupSwitches switches;
  // An explicit --ad-status overrides the folder: --ads DIR alone gives 1, while --ads DIR with
  // --ad-status 0 gives 0.
  switches.widgetAdStatus = options.adStatus.value_or(options.adsDir.empty() ? 0 : 1);
  state.replies = ps::PlatformReplies(&newPlatformId, switches);
  state.ads = ps::AdvertisementSettings{options.adsDir, options.adDigestText};
  try {
    // Opened before the server listens, so an unusable data folder ends the program without taking
    // a port.
    state.log = std::make_unique<ps::RequestLog>(options.dataDir);
  } catch (const std::exception& e) {
    std::cerr << "corvane-platform-server: " << e.what() << "\n";
    return 1;
  }

  SoupServer* server = soup_server_new(nullptr, nullptr);
  // The null path registers the handler for all paths.
  soup_server_add_handler(server, nullptr, handle, &state, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, options.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::cerr << "corvane-platform-server: cannot listen on port " << options.port << ": "
              << (error ? error->message : "unknown error") << "\n";
    g_clear_error(&error);
    g_object_unref(server);
    return 1;
  }
  // Asks for the port really bound, which differs from options.port when that is 0. Both the list
  // and its URIs belong to the caller and are freed together.
  GSList* uris = soup_server_get_uris(server);
  const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  // These can still be filled in after listening has begun, because requests are dispatched only
  // once the main loop runs. baseUrl cannot be set earlier, as it needs the bound port.
  state.appsDir = options.appsDir;
  state.baseUrl = "http://127.0.0.1:" + std::to_string(port);
  // The first line tells a caller that asked for port 0 where to connect.
  std::cout << "platform server listening on " << state.baseUrl << std::endl;
  if (!options.appsDir.empty()) {
    // This scan only supplies the count; its result is not kept for later requests.
    std::cout << "widgets offered: " << ps::scanApps(options.appsDir).size() << " from "
              << options.appsDir << std::endl;
  }
  std::cout << "requests recorded in " << state.log->path() << std::endl;

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);

  // Reached after SIGINT or SIGTERM. The server goes before state leaves scope, since its handler
  // holds a pointer to it.
  soup_server_disconnect(server);
  g_object_unref(server);
  g_main_loop_unref(loop);
  return 0;
}
