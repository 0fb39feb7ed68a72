// The platform's floor for a launch: a GTK program with one window and one
// web view that loads the page given on the command line. Prints "loaded"
// on its standard output when the page's load event has run, then waits to
// be stopped. The launch benchmark starts it beside the engine.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>

namespace {

void onMessage(WebKitUserContentManager*, JSCValue*, gpointer) {
  std::printf("loaded\n");
  std::fflush(stdout);
}

void onActivate(GtkApplication* app, gpointer data) {
  const auto* url = static_cast<const std::string*>(data);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench", nullptr);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(onMessage), nullptr);
  // The same page the engine shows tells its load through a handler here.
  WebKitUserScript* script = webkit_user_script_new(
      "addEventListener('load', function () { webkit.messageHandlers.bench.postMessage(1); });",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 800);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url->c_str());
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_launch URL\n");
    return 2;
  }
  const std::string url = argv[1];
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), const_cast<std::string*>(&url));
  char* args[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(app), 1, args);
  g_object_unref(app);
  return status;
}
