// Figures for the command channel in the real web view:
//  (1) round trips per second through the bridge's commands, side by side
//      with a bare WebKit script message handler, the platform's floor: one
//      command at a time (call, answer, next call), and a burst issued in
//      one script task;
//  (2) a 10 MB text handed to the page in one callback, from the moment the
//      engine has the answer until the page's callback runs, side by side
//      with WebKit evaluating the same callback line with the same text.
// Prints figures; it asserts nothing.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginParser.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "support/EUExEcho.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRoundTrips = 2000;
constexpr int kBurst = 3000;
constexpr int kRounds = 5;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Milliseconds on the wall clock, which the page reads as
// performance.timeOrigin + performance.now().
double wallClockMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "mixed" is text that needs escaping on every line (quotes, a backslash, a
// line feed) and holds CJK; "plain" is ASCII prose.
std::string bigText(size_t size, const std::string& kind) {
  std::string body;
  body.reserve(size);
  const std::string line =
      kind == "plain"
          ? std::string("The quick brown fox jumps over the lazy dog and keeps running far. ")
          : std::string("The quick brown fox 'quoted' \"twice\" \\ 你好\n");
  while (body.size() + line.size() <= size) {
    body += line;
  }
  body.append(size - body.size(), 'x');
  return body;
}

// Answers one command with a text of the requested size.
class EUExBig : public EUExPlugin<EUExBig> {
 public:
  using EUExPlugin::EUExPlugin;
  static const MethodTable& methodTable() {
    static const MethodTable table{{"text", &EUExBig::text}};
    return table;
  }
  void text(const std::vector<std::string>& args) {
    const std::string body = bigText(std::stoul(arg(args, 0, "0")), arg(args, 1));
    answeredAtMs = wallClockMs();
    const auto start = Clock::now();
    jsSuccessWithText("zodBig.cbText", 0, kDataText, body);
    engineMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  static inline double engineMs = 0;
  // When the engine had the answer, on the wall clock the page reads too.
  static inline double answeredAtMs = 0;
};

std::string page(const std::string& script) {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script>" + script +
         "</script></body></html>";
}

std::optional<std::string> waitForResult(platform::WebView& view, const char* expression) {
  std::optional<std::string> result;
  e2e::runUntil(
      [&] {
        result = view.evaluateScript(expression);
        return result && !result->empty();
      },
      std::chrono::seconds(120));
  return result;
}

enum class Pattern { OneAtATime, Burst };

// The page's timing loop: `send()` issues one command or message, `reply`
// is called for each answer; the rate lands in window.rate.
std::string timingScript(Pattern pattern, int total, const std::string& send) {
  const std::string count = std::to_string(total);
  if (pattern == Pattern::OneAtATime) {
    return "var n = 0, t0 = 0;"
           "function reply() {"
           "  if (++n === " +
           count +
           ") { window.rate = n / ((performance.now() - t0) / 1000); return; }"
           "  " +
           send +
           ";"
           "}"
           "t0 = performance.now(); " +
           send + ";";
  }
  return "var n = 0, t0 = 0;"
         "function reply() {"
         "  if (++n === " +
         count +
         ") { window.rate = n / ((performance.now() - t0) / 1000); }"
         "}"
         "t0 = performance.now();"
         "for (var i = 0; i < " +
         count + "; i++) { " + send + "; }";
}

double zodRate(BrowserServices& services, Pattern pattern, int total) {
  VAzazuzoView view(services, kViewMain);
  view.loadHtml(page("window.zodOnload = function () {"
                     "  zodEcho.cbCount = function () { reply(); };" +
                     timingScript(pattern, total, "zodEcho.echoCount('a', 'b', 'c')") + "};"),
                "file:///corvane-bench/index.html");
  auto rate = waitForResult(view.webView(), "window.rate ? String(window.rate) : ''");
  return rate ? std::stod(*rate) : 0;
}

double messageHandlerRate(Pattern pattern, int total) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench", nullptr);
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_ref_sink(view);
  g_signal_connect(content, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer data) {
                     webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(data), "reply()", -1,
                                                         nullptr, nullptr, nullptr, nullptr,
                                                         nullptr);
                   }),
                   view);
  const std::string html =
      page(timingScript(pattern, total, "window.webkit.messageHandlers.bench.postMessage(n)"));
  webkit_web_view_load_html(view, html.c_str(), "file:///corvane-bench/handler.html");
  // Answers may still be on their way when this function returns, so they
  // land in storage that lives as long as the program.
  static std::string rate;
  rate.clear();
  e2e::runUntil(
      [&] {
        webkit_web_view_evaluate_javascript(
            view, "window.rate ? String(window.rate) : ''", -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
              JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                           result, nullptr);
              auto* out = static_cast<std::string*>(data);
              if (value != nullptr) {
                char* text = jsc_value_to_string(value);
                *out = text;
                g_free(text);
                g_object_unref(value);
              }
            },
            &rate);
        e2e::drainMainContext();
        return !rate.empty();
      },
      std::chrono::seconds(120));
  g_object_unref(view);
  g_object_unref(content);
  return rate.empty() ? 0 : std::stod(rate);
}

constexpr size_t kBigText = 10 * 1024 * 1024;
constexpr const char* kReadArrival = "window.arrived ? String(window.arrived) : ''";
// The callback notes when it ran and what it got.
constexpr const char* kBigCallback =
    "function (op, type, text) {"
    "  if (text.length > 0) window.arrived = performance.timeOrigin + performance.now();"
    "}";

// Milliseconds from the engine having the answer to the page's callback.
double bigCallback(BrowserServices& services, const std::string& kind) {
  VAzazuzoView view(services, kViewMain);
  view.loadHtml(
      page(std::string("window.zodOnload = function () {"
                       "  zodBig.cbText = ") +
           kBigCallback + "; zodBig.text(" + std::to_string(kBigText) + ", '" + kind + "');};"),
      "file:///corvane-bench/big.html");
  auto arrived = waitForResult(view.webView(), kReadArrival);
  return arrived ? std::stod(*arrived) - EUExBig::answeredAtMs : -1;
}

// The same line with the same text, evaluated by a bare web view. One view
// serves every round, so its web process is as warm as the engine's.
double bareBigCallback(const std::string& kind) {
  static WebKitWebView* view = [] {
    auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, nullptr));
    g_object_ref_sink(made);
    return made;
  }();
  const std::string html = page(std::string("window.zodBig = {cbText: ") + kBigCallback + "};");
  bool loaded = false;
  const gulong handler = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        *static_cast<bool*>(data) |= event == WEBKIT_LOAD_FINISHED;
      }),
      &loaded);
  webkit_web_view_load_html(view, html.c_str(), "file:///corvane-bench/bare.html");
  e2e::runUntil([&] { return loaded; });
  g_signal_handler_disconnect(view, handler);
  const std::string line = "if(zodBig.cbText!=null){zodBig.cbText(0,0,'" +
                           BUtility::getTransferredString(bigText(kBigText, kind)).value_or("") +
                           "');}";
  const double start = wallClockMs();
  webkit_web_view_evaluate_javascript(view, line.data(), static_cast<gssize>(line.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  static std::string arrived;
  arrived.clear();
  e2e::runUntil(
      [&] {
        webkit_web_view_evaluate_javascript(
            view, kReadArrival, -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
              JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                           result, nullptr);
              if (value != nullptr) {
                char* text = jsc_value_to_string(value);
                *static_cast<std::string*>(data) = text;
                g_free(text);
                g_object_unref(value);
              }
            },
            &arrived);
        e2e::drainMainContext();
        return !arrived.empty();
      },
      std::chrono::seconds(120));
  return arrived.empty() ? -1 : std::stod(arrived) - start;
}

}  // namespace
}  // namespace corvane

int main() {
  using namespace corvane;
  const char* resources = std::getenv("CORVANE_TEST_RESOURCES");
  const std::string root = resources != nullptr ? resources : CORVANE_SOURCE_RESOURCES;
  PluginRegistry registry;
  registry.registerClass<testing::EUExEcho>("EUExEcho");
  registry.registerClass<EUExBig>("EUExBig");
  std::string quorelJs = readFile(root + "/zod/zod.js") + "\n" +
                         PluginParser::compentJS("zodEcho", {"echo", "echoCount"}, "").value() +
                         PluginParser::compentJS("zodBig", {"text"}, "").value();
  CBrowserWindow decider(e2e::gtkPlatform());
  BrowserServices services;
  services.platform = &e2e::gtkPlatform();
  services.plugins = &registry;
  services.quorelJs = &quorelJs;
  services.navigationDelegate = &decider;

  // Warm the web process up so neither side pays for its start.
  zodRate(services, Pattern::OneAtATime, kRoundTrips);
  // Alternating rounds, medians: on a shared machine one run of either side
  // may fall into a busy moment.
  auto alternating = [](const std::function<double()>& first,
                        const std::function<double()>& second) {
    std::vector<double> a, b;
    for (int round = 0; round < kRounds; ++round) {
      a.push_back(first());
      b.push_back(second());
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return std::make_pair(a[a.size() / 2], b[b.size() / 2]);
  };
  const auto [handler, zod] =
      alternating([] { return messageHandlerRate(Pattern::OneAtATime, kRoundTrips); },
                  [&] { return zodRate(services, Pattern::OneAtATime, kRoundTrips); });
  std::printf(
      "round trips per second, %d each, call -> answer -> next call (median of %d): bridge %.0f, "
      "bare script message handler %.0f; the bridge reaches %.2f of the handler's rate "
      "(goal >= 0.67)\n",
      kRoundTrips, kRounds, zod, handler, handler > 0 ? zod / handler : 0.0);
  const auto [handlerBurst, zodBurst] =
      alternating([] { return messageHandlerRate(Pattern::Burst, kBurst); },
                  [&] { return zodRate(services, Pattern::Burst, kBurst); });
  std::printf(
      "commands answered per second, %d issued in one script task (median of %d): bridge "
      "%.0f, script message handler %.0f; the bridge reaches %.2f of the handler's rate "
      "(goal >= 0.6)\n",
      kBurst, kRounds, zodBurst, handlerBurst, handlerBurst > 0 ? zodBurst / handlerBurst : 0.0);
  for (const std::string kind : {"plain", "mixed"}) {
    EUExBig::engineMs = 0;
    const auto [bare, engine] = alternating([&] { return bareBigCallback(kind); },
                                            [&] { return bigCallback(services, kind); });
    std::printf(
        "10 MB %s text in one callback, answer -> callback running (median of %d): engine %.0f "
        "ms (of which %.0f ms escaping and handing over), WebKit evaluating the same line %.0f "
        "ms; ratio %.2f (goal <= 1.50)\n",
        kind.c_str(), kRounds, engine, EUExBig::engineMs, bare, bare > 0 ? engine / bare : 0.0);
  }
  return 0;
}
