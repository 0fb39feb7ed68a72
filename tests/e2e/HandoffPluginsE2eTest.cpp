// zodCall and zodSMS from a real page with the system's real opener: a
// handler for "tel" registered for this test program only (in a data folder
// of its own) writes down the address it was given. Nothing on the test
// machine handles "sms".
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "PluginPage.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

// The handler's folders. Set up before main(): GLib reads the XDG
// variables once, at their first use.
struct TelHandler {
  TelHandler() {
    const fs::path data = folder / "data";
    const fs::path config = folder / "config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    const fs::path script = folder / "tel-recorder.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << received.string()
                          << ".part\" && mv \"" << received.string() << ".part\" \""
                          << received.string() << "\"\n";
    ::chmod(script.c_str(), 0755);
    std::ofstream(data / "applications" / "corvane-tel-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Tel recorder\nNoDisplay=true\n"
        << "Exec=" << script.string() << " %u\nMimeType=x-scheme-handler/tel;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/tel=corvane-tel-recorder.desktop\n";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }

  std::string takeReceived() {
    std::ifstream in(received);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(received);
    return text.str();
  }

  testing::TempDir folder;
  fs::path received = folder / "received";
};

TelHandler& telHandler() {
  static TelHandler handler;
  return handler;
}
[[maybe_unused]] const bool kHandlerReady = (telHandler(), true);

// The button labelled `label` of the engine's alert, once one is up.
GtkWidget* alertButton(const std::string& label) {
  std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* widget) -> GtkWidget* {
    if (GTK_IS_BUTTON(widget)) {
      const char* text = gtk_button_get_label(GTK_BUTTON(widget));
      if (text != nullptr && label == text) {
        return widget;
      }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
      if (GtkWidget* found = find(child)) {
        return found;
      }
    }
    return nullptr;
  };
  GtkWidget* button = nullptr;
  runUntil([&] {
    button = find(GTK_WIDGET(gtkPlatform().nativeWindow().gtkWindow()));
    return button != nullptr;
  });
  return button;
}

// A page's script alone gets the engine's question first (a real click in
// the page hands over at once: real_input_e2e); "OK" reaches the handler.
TEST(HandoffPluginsE2eTest, DialReachesTheRegisteredTelHandlerOnceTheUserAgrees) {
  PluginPage page;
  EXPECT_EQ(page.run("zodCall.dial('10086'); finish('dialled');"), "dialled");
  GtkWidget* ok = alertButton("OK");
  ASSERT_NE(ok, nullptr) << "no question was asked";
  EXPECT_FALSE(fs::exists(telHandler().received)) << "handed over before the answer";
  g_signal_emit_by_name(ok, "clicked");
  ASSERT_TRUE(runUntil([] { return fs::exists(telHandler().received); }))
      << "the handler was not started";
  EXPECT_EQ(telHandler().takeReceived(), "tel://10086");
}

TEST(HandoffPluginsE2eTest, MessageWithoutHandlerGivesTheNotSupportedError) {
  if (GAppInfo* handler = g_app_info_get_default_for_uri_scheme("sms")) {
    g_object_unref(handler);
    GTEST_SKIP() << "this machine has a handler for sms: addresses";
  }
  PluginPage page;
  // The error comes once the user has agreed, after the page has finished.
  EXPECT_EQ(page.run("zodCorvane.cbError = function (opId, code, text) {"
                     "  window.lastError = 'error ' + code + ' ' + text; };"
                     "zodSMS.open('10086', 'hello'); finish('asked');"),
            "asked");
  GtkWidget* ok = alertButton("OK");
  ASSERT_NE(ok, nullptr) << "no question was asked";
  g_signal_emit_by_name(ok, "clicked");
  std::string result;
  runUntil([&] {
    result = page.view()
                 .stringByEvaluatingJavaScriptFromString("String(window.lastError || '')")
                 .value_or("");
    return !result.empty();
  });
  EXPECT_EQ(result, "error 1180108 设备不支持错误");
}

// A mail program for xdg-email (through MAILER) that writes down the
// mailto address it was given.
struct RecordingMailer {
  RecordingMailer() {
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << received.string()
                          << ".part\" && mv \"" << received.string() << ".part\" \""
                          << received.string() << "\"\n";
    ::chmod(script.c_str(), 0755);
    ::setenv("MAILER", script.c_str(), 1);
  }
  ~RecordingMailer() { ::unsetenv("MAILER"); }

  std::string take() {
    if (!runUntil([this] { return fs::exists(received); })) {
      return "";
    }
    std::ifstream in(received);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(received);
    return text.str();
  }

  testing::TempDir folder;
  fs::path script = folder / "mailer.sh";
  fs::path received = folder / "received";
};

TEST(HandoffPluginsE2eTest, AMailWithReceiverAndAttachmentReachesTheMailProgram) {
  RecordingMailer mailer;
  PluginPage page;
  const fs::path data = page.home() / "Documents" / "widgets" / "sample";
  std::ofstream(data / "note.txt") << "attached";
  char today[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y/%m/%d", std::localtime(&now));

  EXPECT_EQ(page.run("zodEmail.open('to@example.com', 'Hello there', 'line one\\nline two', "
                     "'wgt://note.txt'); finish('sent');"),
            "sent");
  GtkWidget* ok = alertButton("OK");
  ASSERT_NE(ok, nullptr) << "no question was asked";
  g_signal_emit_by_name(ok, "clicked");
  const std::string mail = mailer.take();
  ASSERT_FALSE(mail.empty()) << "xdg-email did not reach the mail program";
  EXPECT_TRUE(mail.starts_with("mailto:to@example.com?")) << mail;
  EXPECT_NE(mail.find("subject=Hello%20there"), std::string::npos) << mail;
  // One CR LF per line break, as xdg-email writes them.
  EXPECT_NE(mail.find(std::string("body=Date%3A") + today + "%0D%0Aline%20one%0D%0Aline%20two"),
            std::string::npos)
      << mail;
  EXPECT_EQ(mail.find("%0D%0D"), std::string::npos) << mail;
  EXPECT_NE(mail.find("attach="), std::string::npos) << mail;
  EXPECT_NE(mail.find("note.txt"), std::string::npos) << mail;

  // A receiver that starts with a dash is an address, not an option.
  EXPECT_EQ(page.run("zodEmail.open('-dash@example.com', 's', '', 'wgt://note.txt'); "
                     "finish('sent');"),
            "sent");
  ok = alertButton("OK");
  ASSERT_NE(ok, nullptr) << "no question was asked";
  g_signal_emit_by_name(ok, "clicked");
  EXPECT_TRUE(mailer.take().starts_with("mailto:-dash@example.com?")) << "the mail did not go";
}

}  // namespace
}  // namespace corvane::e2e
