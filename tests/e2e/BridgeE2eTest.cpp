// The command channel end to end: real pages in the real web view send
// commands through the bridge script and get the plugin's answers back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "E2eSupport.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginParser.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "platform/gtk/GtkWebView.h"
#include "support/EUExEcho.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

class BridgeE2eTest : public ::testing::Test {
 protected:
  BridgeE2eTest() : decider(gtkPlatform()) {
    registry.registerClass<testing::EUExEcho>("EUExEcho");
    quorelJs = fileContents(testResources() / "zod/zod.js") + "\n" +
               PluginParser::compentJS("zodEcho", {"echo", "echoCount", "fail"}, "").value() +
               PluginParser::compentJS("zodCorvane", {}, "").value();
    services.platform = &gtkPlatform();
    services.plugins = &registry;
    services.quorelJs = &quorelJs;
    services.navigationDelegate = &decider;
    services.consoleSink = [this](const platform::ConsoleMessage& line) {
      console.push_back(line.text);
    };
    view = std::make_unique<VAzazuzoView>(services, kViewMain);
  }

  // Loads a page whose window.zodOnload runs `script`, and waits until the
  // page sets window.testResult; returns it.
  std::string runPage(const std::string& script,
                      std::chrono::milliseconds limit = std::chrono::seconds(90)) {
    const std::string html =
        "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
        "<script>window.zodOnload = function () {" +
        script + "};</script></body></html>";
    view->loadHtml(html, "file://" + (folder / "index.html").string());
    std::string result;
    runUntil(
        [&] {
          auto value = view->stringByEvaluatingJavaScriptFromString(
              "window.testResult === undefined ? '' : String(window.testResult)");
          result = value.value_or("");
          return !result.empty();
        },
        limit);
    if (result.empty()) {
      // Say how far the page got, to tell a lost answer from a wrong one.
      result = "no result; page says: " +
               view->stringByEvaluatingJavaScriptFromString(
                       "typeof testProgress === 'function' ? String(testProgress()) : ''")
                   .value_or("(nothing)");
    }
    return result;
  }

  testing::TempDir folder;
  PluginRegistry registry;
  CBrowserWindow decider;
  std::string quorelJs;
  BrowserServices services;
  std::vector<std::string> console;
  std::unique_ptr<VAzazuzoView> view;
};

// Each argument travels as a command argument and comes back as a callback
// string; the page compares what it got with what it sent.
TEST_F(BridgeE2eTest, HostileTextSurvivesTheRoundTrip) {
  const std::string result = runPage(R"JS(
    var sent = ['plain', '&', '?', '#', '%', '%25', '+', 'a+b c', "single ' quote",
                'double " quote', 'back\\slash', 'line\nfeed', 'carriage\rreturn',
                '\r\n', 'tab\there', 'nul\u0000byte', '\u2028\u2029', '\u007f',
                '中文 ü é 😀', '', "');alert(1);('", '\\x41 \\u0041 \\n',
                '%E4%BD%A0', '<\/script>', 'zod://zodEcho.echo/?x&y'];
    var got = [];
    var count = 0;
    zodEcho.cbEcho = function (index, type, text) {
      got[index] = text;
      count++;
      if (count === sent.length) {
        var bad = [];
        for (var i = 0; i < sent.length; i++) {
          if (got[i] !== sent[i]) bad.push(i + ':' + JSON.stringify(got[i]));
        }
        window.testResult = bad.length === 0 ? 'ok' : 'mismatch ' + bad.join(' | ');
      }
    };
    window.testProgress = function () { return count + ' of ' + sent.length + ' ' + JSON.stringify(got); };
    zodEcho.echo.apply(null, sent);
  )JS",
                                     std::chrono::seconds(20));
  EXPECT_EQ(result, "ok");
}

TEST_F(BridgeE2eTest, ErrorsTravelBackThroughTheErrorCallback) {
  const std::string result = runPage(R"JS(
    var text = "it's \"broken\" \\ 文件不存在\n%41";
    zodCorvane.cbError = function (opId, code, description) {
      window.testResult = (opId === 0 && code === 1090702 && description === text)
          ? 'ok' : 'got ' + opId + ',' + code + ',' + JSON.stringify(description);
    };
    // The error text goes out escaped once more, as a plugin would send a
    // description it received escaped; the engine undoes it.
    zodEcho.fail('1090702', encodeURIComponent(text));
  )JS");
  EXPECT_EQ(result, "ok");
}

// Many commands issued in one script task all arrive, in order.
TEST_F(BridgeE2eTest, TenThousandCommandsInOneLoopAllArriveInOrder) {
  const std::string result = runPage(R"JS(
    var total = 10000;
    var next = 0;
    var wrong = -1;
    zodEcho.cbEcho = function (index, type, text) {
      if (wrong < 0 && text !== String(next)) wrong = next;
      next++;
      if (next === total) {
        window.testResult = wrong < 0 ? 'ok' : 'out of order at ' + wrong;
      }
    };
    for (var i = 0; i < total; i++) zodEcho.echo(i);
  )JS");
  EXPECT_EQ(result, "ok");
}

TEST_F(BridgeE2eTest, AcceptedCommandsLeaveTheQueueEmpty) {
  const std::string result = runPage(R"JS(
    zodEcho.cbCount = function (opId, type, count) {
      window.testResult = 'count ' + count + ' queue ' + zod.queue.commands.length;
    };
    zodEcho.echoCount('a', 'b', 'c');
  )JS");
  EXPECT_EQ(result, "count 3 queue 0");
}

TEST_F(BridgeE2eTest, APageThatEmptiesItsQueueKeepsAWorkingChannel) {
  const std::string result = runPage(R"JS(
    var counts = [];
    zodEcho.cbCount = function (opId, type, count) {
      counts.push(count);
      if (counts.length === 3) window.testResult = counts.join(',');
    };
    zod.queue.commands = [];
    zodEcho.echoCount('a');
    setTimeout(function () {
      zod.queue.commands = [];
      zodEcho.echoCount('a', 'b');
      zodEcho.echoCount('a', 'b', 'c');
    }, 0);
  )JS");
  EXPECT_EQ(result, "1,2,3");
}

// A command is not kept once it ran: each of these has its own navigation
// and a large argument, and the view remembers only a few refusals.
TEST_F(BridgeE2eTest, CommandsAreNotKeptAfterTheyRan) {
  constexpr int kCommands = 20;
  constexpr size_t kArgumentSize = 256 * 1024;
  const std::string result = runPage(R"JS(
    var big = new Array()JS" + std::to_string(kArgumentSize + 1) +
                                     R"JS().join('a');
    var sent = 0;
    zodEcho.cbCount = function () {
      if (++sent === )JS" + std::to_string(kCommands) +
                                     R"JS() { window.testResult = 'done'; return; }
      zodEcho.echoCount(big);
    };
    zodEcho.echoCount(big);
  )JS");
  ASSERT_EQ(result, "done");
  auto& web = dynamic_cast<platform::gtk::GtkWebView&>(view->webView());
  EXPECT_LE(web.refusedNavigationsRemembered(), platform::gtk::GtkWebView::kRefusalsRemembered);
}

}  // namespace
}  // namespace corvane::e2e
