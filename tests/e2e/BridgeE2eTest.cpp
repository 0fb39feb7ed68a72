// The command channel end to end: real pages in the real web view send
// commands through the bridge script and get the plugin's answers back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "E2eSupport.h"
#include "LocalHttpServer.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/EUExManager.h"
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
  // page sets window.testResult; returns it. `body` goes before the script.
  std::string runPage(const std::string& script,
                      std::chrono::milliseconds limit = std::chrono::seconds(90),
                      const std::string& body = "") {
    const std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" +
                             body + "<script>window.zodOnload = function () {" + script +
                             "};</script></body></html>";
    view->loadHtml(html, "file://" + (folder / "index.html").string());
    return waitForResult(limit);
  }

  // Waits until the page sets window.testResult; returns it.
  std::string waitForResult(std::chrono::milliseconds limit = std::chrono::seconds(90)) {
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

  // Writes a file into the page's folder; returns its address.
  std::string writePage(const std::string& name, const std::string& html) {
    std::ofstream(folder / name) << html;
    return "file://" + (folder / name).string();
  }

  bool consoleHas(const std::string& text) const {
    for (const std::string& line : console) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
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

namespace corvane::e2e {
namespace {

// Counts echo callbacks by text; the page reports "text:count" pairs.
constexpr const char* kTally = R"JS(
    var tally = {}, order = [];
    zodEcho.cbEcho = function (index, type, text) {
      tally[text] = (tally[text] || 0) + 1;
      order.push(text);
    };
    window.testProgress = function () { return order.join(','); };
)JS";

// Commands issued just before a navigation that keeps the document (a "#"
// link, location.hash) all run: no document was replaced.
TEST_F(BridgeE2eTest, ANavigationInsideTheDocumentDropsNoCommand) {
  const std::string result = runPage(std::string(kTally) + R"JS(
    document.getElementById('top').addEventListener('click', function () {
      zodEcho.echo('1'); zodEcho.echo('2'); zodEcho.echo('3');
    });
    document.getElementById('top').click();
    zodEcho.echo('4'); zodEcho.echo('5');
    location.hash = 'x';
    zodEcho.echo('6');
    (function wait() {
      if (order.length >= 6) { setTimeout(function () { window.testResult = order.join(','); }, 200); return; }
      setTimeout(wait, 20);
    })();
  )JS",
                                     std::chrono::seconds(60), "<a id='top' href='#'>top</a>");
  EXPECT_EQ(result, "1,2,3,4,5,6");
}

// A link followed inside a frame is the frame's navigation: the page's
// queued commands stay, and in a view that sends other hosts outside, a
// frame's page of another host loads in the frame.
TEST_F(BridgeE2eTest, AFramesNavigationIsNotThePagesNavigation) {
  LocalHttpServer server;
  server.serve("/framed.html", "<!DOCTYPE html><p>framed</p>");
  view->mFlag |= kViewFlagOpenOtherHostsOutside;
  writePage("frame.html",
            "<!DOCTYPE html><a id='go' href='" + server.url("/framed.html") + "'>go</a>");
  const std::string result =
      runPage(std::string(kTally) + R"JS(
    var frame = document.getElementById('f');
    var loads = 0;
    var start = function () {
      zodEcho.echo('a'); zodEcho.echo('b');
      frame.contentDocument.getElementById('go').click();
      zodEcho.echo('c');
    };
    frame.onload = function () {
      loads++;
      if (loads === 1) return;
      // The frame holds the other host's page; the commands all came back.
      (function wait() {
        if (order.length >= 3) { window.testResult = order.join(',') + ' ' + location.protocol; return; }
        setTimeout(wait, 20);
      })();
    };
    if (frame.contentDocument && frame.contentDocument.getElementById('go')) { loads = 1; start(); }
    else frame.addEventListener('load', function once() { frame.removeEventListener('load', once); start(); });
  )JS",
              std::chrono::seconds(60), "<iframe id='f' src='frame.html'></iframe>");
  EXPECT_EQ(result, "a,b,c file:");
}

// In a view that sends other hosts outside, a command followed in the same
// task by a link to another host: the navigation is handed over and
// cancelled, the command runs, and later commands of the page still do.
TEST_F(BridgeE2eTest, ACommandBeforeACancelledNavigationIsNotLost) {
  LocalHttpServer server;
  server.serve("/elsewhere.html", "<!DOCTYPE html><p>elsewhere</p>");
  view->mFlag |= kViewFlagOpenOtherHostsOutside;
  const std::string result = runPage(std::string(kTally) + R"JS(
    zodEcho.echo('before');
    location.href = ')JS" + server.url("/elsewhere.html") +
                                         R"JS(';
    setTimeout(function () {
      zodEcho.echo('later');
      (function wait() {
        if (order.length >= 2) { window.testResult = order.join(','); return; }
        setTimeout(wait, 20);
      })();
    }, 500);
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "before,later");
  EXPECT_EQ(view->curUrl(), "file://" + (folder / "index.html").string());
}

// Pages that replace zod.queue, or give arrays their own toJSON, keep a
// working channel that loses nothing.
TEST_F(BridgeE2eTest, WhatAPageDoesToTheQueueLosesNoCommand) {
  const std::string result = runPage(std::string(kTally) + R"JS(
    Array.prototype.toJSON = function () { return 'not an array'; };
    zodEcho.echo('1'); zodEcho.echo('2');
    zod.queue = {commands: []};
    zodEcho.echo('3'); zodEcho.echo('4');
    setTimeout(function () {
      zod.queue = 'gone';
      zodEcho.echo('5');
      zod.queue = {};
      zodEcho.echo('6');
      (function wait() {
        if (order.length >= 6) { window.testResult = order.join(','); return; }
        setTimeout(wait, 20);
      })();
    }, 0);
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "1,2,3,4,5,6");
}

// No command runs twice: not when a frame of the page writes its own
// command address, nor when the page assigns a non-empty queue while
// commands are on their way.
TEST_F(BridgeE2eTest, NoCommandRunsTwice) {
  writePage("frame.html",
            "<!DOCTYPE html><script>location.href='zod://zodEcho.echo/?frame';</script>");
  const std::string result = runPage(std::string(kTally) + R"JS(
    for (var i = 0; i < 40; i++) {
      zodEcho.echo('c' + i);
      if (i % 10 === 5) zod.queue.commands = ['zodEcho.echo/?c' + i, 'zodEcho.echo/?c0'];
    }
    var frame = document.createElement('iframe');
    frame.src = 'frame.html';
    document.body.appendChild(frame);
    for (var j = 40; j < 80; j++) zodEcho.echo('c' + j);
    (function wait() {
      if (order.length >= 81) {
        // Anything that would run twice has had time to.
        setTimeout(function () {
          var twice = Object.keys(tally).filter(function (k) { return tally[k] !== 1; });
          window.testResult = order.length + ' twice:' + twice.join(',');
        }, 500);
        return;
      }
      setTimeout(wait, 20);
    })();
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "81 twice:");
}

// A frame of another origin inside a widget page cannot drive the bridge,
// neither through the bridge script's hand-over nor with a command address;
// the page itself keeps its channel, and the author is told once what to add.
TEST_F(BridgeE2eTest, AFrameOfAnotherOriginCannotDriveTheBridge) {
  LocalHttpServer server;
  server.serve("/evil.html", R"(<!DOCTYPE html><script>
    document.dispatchEvent(new CustomEvent('corvane-command', {detail: 'zodEcho.echo/?evil-event'}));
    location.href = 'zod://zodEcho.echo/?evil-address';
    parent.postMessage('tried', '*');
  </script>)");
  const std::string result = runPage(std::string(kTally) + R"JS(
    window.addEventListener('message', function () {
      setTimeout(function () {
        zodEcho.echo('page');
        (function wait() {
          if (order.length >= 1) {
            setTimeout(function () { window.testResult = order.join(','); }, 300);
            return;
          }
          setTimeout(wait, 20);
        })();
      }, 300);
    });
    var frame = document.createElement('iframe');
    frame.src = ')JS" + server.url("/evil.html") +
                                         R"JS(';
    document.body.appendChild(frame);
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "page");
  const std::string origin = server.url("");
  EXPECT_TRUE(consoleHas("<access origin=\"" + origin + "\"/>")) << origin;
}

// A page of another origin gets no stubs, and what it hands over by itself
// does not reach the plugins.
TEST_F(BridgeE2eTest, APageOfAnotherOriginHasNoBridge) {
  LocalHttpServer server;
  server.serve("/remote.html", R"(<!DOCTYPE html><script>
    window.zodOnload = function () { window.gotOnload = true; };
    document.dispatchEvent(new CustomEvent('corvane-command', {detail: 'zodEcho.echo/?remote'}));
    setTimeout(function () {
      location.href = 'zod://zodEcho.echo/?remote-address';
      setTimeout(function () { window.testResult = typeof zodEcho + ' ' + typeof zod; }, 300);
    }, 300);
  </script>)");
  view->loadUrl(server.url("/remote.html"));
  EXPECT_EQ(waitForResult(std::chrono::seconds(60)), "undefined undefined");
  EXPECT_EQ(view->meZOdManager().plugin("zodEcho"), nullptr);
}

// An origin the widget lists in its config.xml keeps the bridge: as the
// page and as a frame of a widget page.
TEST_F(BridgeE2eTest, AnOriginTheWidgetListsKeepsTheBridge) {
  LocalHttpServer server;
  auto widget = std::make_shared<WWidget>();
  widget->accessOrigins = {{server.url(""), false}};
  view->mwWgt = widget;
  server.serve("/listed.html", R"(<!DOCTYPE html><script>
    window.zodOnload = function () {
      zodEcho.cbEcho = function (i, t, text) { window.testResult = text; };
      zodEcho.echo('listed page');
    };
  </script>)");
  view->loadUrl(server.url("/listed.html"));
  EXPECT_EQ(waitForResult(std::chrono::seconds(60)), "listed page");

  // A fresh view, so the result of the page before is not read.
  view = std::make_unique<VAzazuzoView>(services, kViewMain);
  view->mwWgt = widget;
  server.serve("/frame.html", R"(<!DOCTYPE html><script>
    document.dispatchEvent(new CustomEvent('corvane-command', {detail: 'zodEcho.echo/?listed%20frame'}));
  </script>)");
  const std::string result = runPage(std::string(kTally) + R"JS(
    var frame = document.createElement('iframe');
    frame.src = ')JS" + server.url("/frame.html") +
                                         R"JS(';
    document.body.appendChild(frame);
    (function wait() {
      if (order.length >= 1) { window.testResult = order.join(','); return; }
      setTimeout(wait, 20);
    })();
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "listed frame");
}

// Pages lose universal access from local files: a widget page reads its
// own files, and nothing outside the application's folders.
TEST_F(BridgeE2eTest, APageReadsItsOwnFilesAndNothingElse) {
  ASSERT_TRUE(gtkPlatform().confineLocalFiles({folder.path()}));
  struct Lift {
    ~Lift() { gtkPlatform().confineLocalFiles({}); }
  } lift;
  view = std::make_unique<VAzazuzoView>(services, kViewMain);
  std::ofstream(folder / "own.txt") << "own data";
  const std::string result = runPage(R"JS(
    function read(url) {
      try {
        var request = new XMLHttpRequest();
        request.open('GET', url, false);
        request.send();
        return request.responseText.length > 0 ? 'read' : 'not-read';
      } catch (e) { return 'not-read'; }
    }
    window.testResult = read('own.txt') + ' ' + read('file:///etc/passwd') + ' ' +
        read('file:///proc/self/environ');
  )JS",
                                     std::chrono::seconds(60));
  EXPECT_EQ(result, "read not-read not-read");
}

}  // namespace
}  // namespace corvane::e2e
