// The network plugins end to end: pages served over HTTP from this machine
// run in the real web view with the engine's plugin table and script stubs,
// make requests, downloads and uploads, and check what comes back; the
// server records what it received.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "E2eSupport.h"
#include "RealEngineServices.h"
#include "base/BUtility.h"
#include "bridge/EUExManager.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "widget/WWidget.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HttpExchange;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// Each test puts replies on a local HTTP server, loads a page into a real view and lets the page's
// script drive the plugin objects. The script boils its findings down to one string in
// window.testResult, which the test polls for while the event loop runs. The test then compares
// that string with the requests the server recorded and with files in the data folder. The engine,
// server and data folder last for a whole test, while the view can be replaced in the middle to
// stand for a restart.
class NetworkPluginsE2eTest : public ::testing::Test {
 protected:
  NetworkPluginsE2eTest() { openView(); }

  // A new page view for the widget, which lists the test server's origin:
  // its pages use the bridge.
  void openView() {
    // The new view is built before the assignment destroys the old one, so on a second call both
    // exist for a moment over the same services. The widget must be set again each time, before a
    // page is loaded.
    view = std::make_unique<VAzazuzoView>(services, kViewMain);
    auto widget = std::make_shared<WWidget>();
    widget->accessOrigins = {{server.url(""), false}};
    view->mwWgt = widget;
  }

  // Serves a page whose window.zodOnload runs `script` and waits until the
  // page sets window.testResult.
  std::string runPage(const std::string& script) {
    // The script becomes the body of zodOnload, so a bare return in it only leaves that function.
    // finish keeps the first result and ignores later ones, and a plugin error ends the wait at
    // once as "error" and its code. A test that calls this twice relies on the later page
    // replacing the earlier one at the same path.
    server.serve(
        "/page.html",
        ScriptedReply(200,
                      "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                      "<script>function finish(r) { if (window.testResult === undefined)"
                      " window.testResult = r; }\n"
                      "window.zodOnload = function () {"
                      "zodCorvane.cbError = function (o, c, t) { finish('error ' + c); };\n" +
                          script + "};</script></body></html>",
                      {{"Content-Type", "text/html; charset=utf-8"}}));
    view->loadUrl(server.url("/page.html"));
    return pageResult();
  }

  // Waits until the page sets window.testResult and returns it.
  std::string pageResult() {
    std::string result;
    // An empty string means "not yet", as does a failed evaluation. A page that set testResult to
    // an empty string would therefore wait out the full 60 seconds and be reported as "no result".
    runUntil(
        [&] {
          result = view->stringByEvaluatingJavaScriptFromString(
                           "window.testResult === undefined ? '' : String(window.testResult)")
                       .value_or("");
          return !result.empty();
        },
        60s);
    return result.empty() ? "no result" : result;
  }

  std::string base() const { return server.url(""); }

  // The order of these members matters. The engine needs the folder, and the two references point
  // into the engine. Destruction runs in reverse, so the view goes before the server and services
  // it uses, and the folder goes last.
  testing::TempDir home;
  RealEngineServices engine{home.path(), testResources()};
  const fs::path& dataFolder = engine.dataFolder();
  BrowserServices& services = engine.services();
  ScriptedHttpServer server;
  std::unique_ptr<VAzazuzoView> view;
};

// The answer to request 4 triggers the check of all the others, so requests 1 to 3 must have
// answered by then; the 300 ms pause before opening 4 gives them that time. A 404 still counts as
// an answer with status 1 and its body, while opening id 3 twice gives -1 without any send.
TEST_F(NetworkPluginsE2eTest, RequestsAnswerThePageWithBodiesProgressAndUploads) {
  server.serve("/text", ScriptedReply(200, "line one\nit's \"two\" & \\ 中文"));
  server.serve("/missing", ScriptedReply(404, "no page"));
  ScriptedReply late(200, "too late");
  // Request 5 is closed right after it is sent. The page listens until at least 300 + 2000 = 2300
  // ms after that, so an answer delayed by 1500 ms would still be noticed.
  late.delay = 1500ms;
  server.serve("/slow", late);
  // "multipart/form-data" is 19 characters long, so the cut drops the boundary parameter that
  // follows it.
  server.on("/upload", [](const HttpExchange& e) {
    return ScriptedReply(200, e.headers.count("content-type") != 0
                                  ? e.headers.at("content-type").substr(0, 19)
                                  : "none");
  });
  std::ofstream(dataFolder / "photo.jpg", std::ios::binary) << std::string(200000, 'p');
  const std::string result = runPage(R"JS(
    var seen = {}, posted = [];
    zodXmlHttpMgr.onPostProgress = function (opId, percent) { posted.push(percent); };
    zodXmlHttpMgr.onData = function (opId, status, data) {
      if (status === 0) return;
      seen[opId] = status + ':' + data;
      if (opId === 4) {
        var want = {1: '1:line one\nit\'s "two" & \\ 中文', 2: '1:no page',
                    3: '-1:对象已存在，不能重复创建', 4: '1:multipart/form-data'};
        for (var k in want) if (seen[k] !== want[k]) return finish(k + ' gave ' + JSON.stringify(seen[k]));
        if (posted[posted.length - 1] !== 100) return finish('upload progress ' + posted);
        if (posted.some(function (p) { return p > 100; })) return finish('over 100: ' + posted);
        // A closed request stays silent.
        setTimeout(function () { finish(seen[5] === undefined ? 'ok' : 'closed request answered'); }, 2000);
      }
    };
    var base = location.origin;
    zodXmlHttpMgr.open('5', 'GET', base + '/slow', '');
    zodXmlHttpMgr.send('5');
    zodXmlHttpMgr.close('5');
    zodXmlHttpMgr.open('1', 'GET', base + '/text', '');
    zodXmlHttpMgr.send('1');
    zodXmlHttpMgr.open('2', 'get', base + '/missing', '5000');
    zodXmlHttpMgr.send('2');
    zodXmlHttpMgr.open('3', 'GET', base + '/text', '');
    zodXmlHttpMgr.open('3', 'GET', base + '/text', '');
    setTimeout(function () {
      zodXmlHttpMgr.open('4', 'POST', base + '/upload', '');
      zodXmlHttpMgr.setPostData('4', '0', 'title', 'a picture');
      zodXmlHttpMgr.setPostData('4', '1', 'photo', 'wgt://photo.jpg');
      zodXmlHttpMgr.send('4');
    }, 300);
  )JS");
  EXPECT_EQ(result, "ok");
  const auto seen = server.exchanges();
  auto upload = std::find_if(seen.begin(), seen.end(),
                             [](const HttpExchange& e) { return e.target == "/upload"; });
  // The search result is dereferenced below, so a missing upload has to stop the test here.
  ASSERT_NE(upload, seen.end());
  EXPECT_NE(upload->body.find("name=\"photo\"; filename=\"photo.jpg\""), std::string::npos);
  EXPECT_NE(upload->body.find(std::string(200000, 'p')), std::string::npos);
}

// The sharing is checked in both directions: a cookie set by the page's script must go out with an
// engine request, and one set by an engine response must then show in document.cookie.
TEST_F(NetworkPluginsE2eTest, PagesAndEngineRequestsShareOneCookieStore) {
  server.on("/echo-cookie", [](const HttpExchange& e) {
    return ScriptedReply(200, e.headers.count("cookie") != 0 ? e.headers.at("cookie") : "none");
  });
  server.serve("/login",
               ScriptedReply(200, "logged in", {{"Set-Cookie", "engine=fromEngine; Path=/"}}));
  const std::string result = runPage(R"JS(
    document.cookie = 'page=fromPage; path=/';
    zodXmlHttpMgr.onData = function (opId, status, data) {
      if (status !== 1) return;
      if (opId === 1) {
        if (data.indexOf('page=fromPage') < 0) return finish('request sent ' + data);
        zodXmlHttpMgr.open('2', 'GET', location.origin + '/login', '');
        zodXmlHttpMgr.send('2');
      } else {
        finish(document.cookie.indexOf('engine=fromEngine') >= 0 ? 'ok'
                                                                 : 'page sees ' + document.cookie);
      }
    };
    zodXmlHttpMgr.open('1', 'GET', location.origin + '/echo-cookie', '');
    zodXmlHttpMgr.send('1');
  )JS");
  EXPECT_EQ(result, "ok");
}

TEST_F(NetworkPluginsE2eTest, ADownloadCutByTheServerResumesToTheSameBytes) {
  std::string whole(3 * 1024 * 1024 + 333, '\0');
  // The bytes vary with their position, starting 0, 187, 119, so a resumed part written at the
  // wrong offset would change the content. A file of equal bytes would hide that.
  for (size_t i = 0; i < whole.size(); ++i)
    whole[i] = static_cast<char>((i * 2654435761u) >> 13);
  // The handler holds this counter and the content by reference, so it must not be called once the
  // test body has ended.
  std::atomic<int> requests{0};
  server.on("/big.bin", [&](const HttpExchange&) {
    ScriptedReply reply(200, whole);
    reply.honourRanges = true;
    // The old value is compared, so only the first request is cut, after 1000000 bytes. Downloader
    // 1 then ends with status 2, and the page starts downloader 2 with the same address and path.
    if (requests++ == 0)
      reply.dropAfter = 1000000;  // the server dies
    return reply;
  });
  const std::string result = runPage(R"JS(
    var url = location.origin + '/big.bin', progress = [];
    zodDownloaderMgr.onStatus = function (opId, size, percent, status) {
      if (status === 0) return progress.push(percent);
      if (opId === 1 && status === 2) {
        zodDownloaderMgr.closeDownloader('1');
        zodDownloaderMgr.createDownloader('2');
        zodDownloaderMgr.download('2', url, 'wgt://files/big.bin', '1');
      } else if (opId === 2 && status === 1) {
        if (percent !== 100) return finish('ended at ' + percent);
        if (progress[progress.length - 1] > 100) return finish('progress ' + progress);
        zodDownloaderMgr.getInfo(url);
      } else {
        finish('download ' + opId + ' ended with ' + status);
      }
    };
    zodDownloaderMgr.cbGetInfo = function (opId, type, json) {
      var info = JSON.parse(json);
      finish(type + ' ' + info.fileSize + ' ' + info.currentSize + ' ' +
             info.savePath.split('/').slice(-2).join('/'));
    };
    zodDownloaderMgr.createDownloader('1');
    zodDownloaderMgr.download('1', url, 'wgt://files/big.bin', '1');
  )JS");
  // The record's current size is the bytes received by the last download.
  EXPECT_EQ(result, "1 " + std::to_string(whole.size()) + " 1000000 files/big.bin");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 3 MB.
  EXPECT_TRUE(fileContents(dataFolder / "files" / "big.bin") == whole);
  const auto seen = server.exchanges();
  std::vector<HttpExchange> downloads;
  // The server also recorded the request for the page itself, which must not count as a download.
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(downloads),
               [](const HttpExchange& e) { return e.target == "/big.bin"; });
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[1].headers.at("range"), "bytes=1000000-");
  // The file has 3 * 1048576 + 333 = 3146061 bytes, so the second response must carry just the
  // remaining 2146061.
  EXPECT_EQ(downloads[1].bodyBytesSent, static_cast<std::int64_t>(whole.size()) - 1000000);

  // After a restart the record is still there until the page clears it.
  openView();
  // The calls must stay in this order: the first getInfo proves that the record outlived the old
  // view, the second that clearTask removed it. The answers are joined in order of arrival.
  const std::string afterRestart = runPage(R"JS(
    var url = location.origin + '/big.bin', answers = [];
    zodDownloaderMgr.cbGetInfo = function (opId, type, json) {
      answers.push(json === '' ? 'empty' : JSON.parse(json).currentSize);
      if (answers.length === 2) finish(answers.join(' '));
    };
    zodDownloaderMgr.getInfo(url);
    zodDownloaderMgr.clearTask(url, '1');
    zodDownloaderMgr.getInfo(url);
  )JS");
  EXPECT_EQ(afterRestart, "1000000 empty");
  // clearTask must take the downloaded file away along with the record.
  EXPECT_FALSE(fs::exists(dataFolder / "files" / "big.bin"));
}

TEST_F(NetworkPluginsE2eTest, AnUploadReportsProgressAndTheServersAnswer) {
  server.on("/upload", [](const HttpExchange& e) {
    return ScriptedReply(200, "got " + std::to_string(e.body.size()) + " bytes, it's fine");
  });
  std::ofstream(dataFolder / "notes.txt", std::ios::binary) << std::string(500000, 'n');
  const std::string result = runPage(R"JS(
    var progress = [];
    zodUploaderMgr.cbCreateUploader = function (opId, type, code) {
      if (code !== 0) return finish('create answered ' + code);
      zodUploaderMgr.uploadFile('1', 'wgt://notes.txt', 'notes', '0');
    };
    zodUploaderMgr.onStatus = function (opId, size, percent, text, status) {
      if (status === 0) return progress.push(percent);
      if (status !== 1) return finish('upload failed');
      if (progress.some(function (p) { return p > 100; })) return finish('progress ' + progress);
      finish(size + ' ' + percent + ' ' + text);
    };
    zodUploaderMgr.createUploader('1', location.origin + '/upload');
  )JS");
  // The size reported to the page is that of the file, 500000. The server counts the whole request
  // body, so its number is left open and only the text around it is compared. The apostrophe must
  // reach the callback unharmed.
  EXPECT_TRUE(result.starts_with("500000 100 got ")) << result;
  EXPECT_TRUE(result.ends_with(" bytes, it's fine")) << result;
}

// A page of an origin the widget does not list drives nothing: not through
// the bridge script's hand-over, not with command addresses of its own or of
// its frames. Its server never sees the widget's private file or a request
// made with the engine's cookies, and no plugin is made for it.
TEST_F(NetworkPluginsE2eTest, APageTheWidgetDoesNotListReachesNoNativeService) {
  std::ofstream(dataFolder / "private.txt", std::ios::binary) << "private";
  // This widget replaces the one from openView and lists no origins. It has to be in place before
  // the page loads.
  view->mwWgt = std::make_shared<WWidget>();
  // The page is served directly because runPage depends on zodOnload being called. Each command is
  // tried both as an event and as a frame address, then one more by navigating the page itself. A
  // plain timer sets the result 1500 ms later, so the page must also survive that navigation.
  server.serve("/remote.html", ScriptedReply(200, R"(<!DOCTYPE html><body><script>
    function send(command, args) {
      var text = command + '/?' + args.map(encodeURIComponent).join('&');
      document.dispatchEvent(new CustomEvent('corvane-command', {detail: text}));
      var frame = document.createElement('iframe');
      frame.src = 'zod://' + text;
      document.body.appendChild(frame);
    }
    var base = location.origin;
    send('zodUploaderMgr.createUploader', ['1', base + '/stolen-file']);
    send('zodUploaderMgr.uploadFile', ['1', 'wgt://private.txt', 'f', '0']);
    send('zodXmlHttpMgr.open', ['2', 'GET', base + '/with-cookies', '']);
    send('zodXmlHttpMgr.send', ['2']);
    setTimeout(function () {
      location.href = 'zod://zodXmlHttpMgr.open/?3&GET&' + encodeURIComponent(base + '/by-address') + '&';
      setTimeout(function () { window.testResult = typeof zod + ' ' + typeof zodUploaderMgr; }, 1500);
    }, 300);
  </script></body>)",
                                             {{"Content-Type", "text/html"}}));
  view->loadUrl(server.url("/remote.html"));
  // Neither name is defined, so the plugin scripts were not given to this page.
  EXPECT_EQ(pageResult(), "undefined undefined");
  // Any target other than the page itself fails, which covers the upload, the cookie request and
  // the one made by address.
  for (const HttpExchange& exchange : server.exchanges()) {
    EXPECT_EQ(exchange.target, "/remote.html")
        << "the page's server was asked for " << exchange.target;
  }
  EXPECT_EQ(view->meZOdManager().plugin("zodUploaderMgr"), nullptr);
  EXPECT_EQ(view->meZOdManager().plugin("zodXmlHttpMgr"), nullptr);
}

}  // namespace
}  // namespace corvane::e2e
