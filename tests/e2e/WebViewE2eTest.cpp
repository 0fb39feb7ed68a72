/*
 * Drives real web views and checks what the engine hears about page loads, script results, console
 * messages and navigation decisions. Calls on page.view start work whose outcome arrives through
 * the main context; RecordedView collects it in counters and lists, and runUntil waits for a
 * condition on them. Tests therefore wait first and read the recorded entries afterwards. That
 * something did not happen is shown by draining the main context, or by completing one more load,
 * before checking. Two small servers on the local machine provide loads that hang and loads that
 * redirect.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

using platform::NavigationType;
using platform::PolicyDecision;

const std::string kBase = "file:///corvane-e2e/index.html";

TEST(GtkWebViewLoad, HtmlWithBaseAddressStartsAndFinishes) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<html><body>hello</body></html>", kBase));
  EXPECT_EQ(page.started, 1);
  EXPECT_EQ(page.finished, 1);
  EXPECT_TRUE(page.failures.empty());
  EXPECT_EQ(page.view->currentUrl(), kBase);
  ASSERT_FALSE(page.navigations.empty());
  EXPECT_EQ(page.navigations.front().url, kBase);
  // Comparing the whole list also proves that the load was announced as a main document just once.
  EXPECT_EQ(page.mainDocuments, std::vector<std::string>{kBase});
}

TEST(GtkWebViewLoad, MissingFileIsReportedAsFailure) {
  RecordedView page;
  const std::string missing = "file:///corvane-e2e/no/such/page.html";
  page.view->loadUrl(missing);
  ASSERT_TRUE(runUntil([&] { return !page.failures.empty(); }));
  // A failure is a pair of the address asked for and a message. The wording of the message is left
  // open; it just must not be empty.
  EXPECT_EQ(page.failures.front().first, missing);
  EXPECT_FALSE(page.failures.front().second.empty());
  // WebKit ends a failed load with "finished" too; the engine must not see it.
  drainMainContext();
  EXPECT_EQ(page.finished, 0);
}

TEST(GtkWebViewLoad, HistoryGoesBackAndForward) {
  // Declared before the page, so it is destroyed after the view that goes back to these files and
  // reloads them.
  testing::TempDir folder;
  for (const char* name : {"one", "two"}) {
    std::ofstream(folder / (std::string(name) + ".html")) << "<p>" << name << "</p>";
  }
  const std::string one = "file://" + (folder / "one.html").string();
  const std::string two = "file://" + (folder / "two.html").string();
  RecordedView page;
  // The finished counter runs on through the whole test, so its value is taken before the load
  // starts. After the first load it is 1, and the second call then waits for 2. Reading it after
  // start() could miss a load that had already ended.
  auto loadAndWait = [&](const std::function<void()>& start) {
    const int finished = page.finished;
    start();
    return runUntil([&] { return page.finished > finished; });
  };
  ASSERT_TRUE(loadAndWait([&] { page.view->loadUrl(one); }));
  ASSERT_TRUE(loadAndWait([&] { page.view->loadUrl(two); }));
  EXPECT_TRUE(page.view->canGoBack());
  EXPECT_FALSE(page.view->canGoForward());

  ASSERT_TRUE(loadAndWait([&] { page.view->goBack(); }));
  EXPECT_EQ(page.view->currentUrl(), one);
  // Going back is offered as a navigation too, so the newest entry describes this step and not the
  // load of the second page.
  EXPECT_EQ(page.navigations.back().type, NavigationType::BackForward);
  EXPECT_EQ(page.mainDocuments.back(), one);
  EXPECT_TRUE(page.view->canGoForward());

  ASSERT_TRUE(loadAndWait([&] { page.view->goForward(); }));
  EXPECT_EQ(page.view->currentUrl(), two);

  ASSERT_TRUE(loadAndWait([&] { page.view->reload(); }));
  EXPECT_EQ(page.navigations.back().type, NavigationType::Reload);
  // A reload announces the main document again, although its address has not changed.
  EXPECT_EQ(page.mainDocuments.back(), two);
  EXPECT_TRUE(page.failures.empty());
}

// A server that accepts connections and never answers, so a load through it
// stays in progress until someone stops it.
class SilentServer {
 public:
  SilentServer() : service_(g_socket_service_new()) {
    // The system picks a free port, so nothing here depends on a fixed one being available. url()
    // builds addresses from the number returned.
    port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
    g_signal_connect(
        service_, "incoming",
        G_CALLBACK(+[](GSocketService*, GSocketConnection* c, GObject*, gpointer self) -> gboolean {
          // The service drops its own reference once the handler returns, which would close the
          // connection and end the load. The extra reference keeps the browser waiting. The lambda
          // captures nothing, as a C callback requires, and gets the server through the user data.
          static_cast<SilentServer*>(self)->held_.push_back(G_SOCKET_CONNECTION(g_object_ref(c)));
          return TRUE;
        }),
        this);
    g_socket_service_start(service_);
  }
  // Stops accepting before anything is released. The handler is disconnected because it holds a
  // plain pointer to this object, which must not be used should the service outlive it. After that
  // no connection can be added while the held ones are closed and released.
  ~SilentServer() {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_signal_handlers_disconnect_by_data(service_, this);
    for (GSocketConnection* connection : held_) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
    g_object_unref(service_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Grows only while the main context runs, because the incoming signal is delivered there. Tests
  // therefore read it inside runUntil, and held_ needs no lock.
  size_t connections() const { return held_.size(); }

 private:
  GSocketService* service_;
  guint16 port_ = 0;
  // Owns one reference per accepted connection. Entries stay until the destructor, so a stopped
  // load still counts: the second load brings the size to at least 2.
  std::vector<GSocketConnection*> held_;
};

// A server that answers every request with a redirect to `location`.
class RedirectServer {
 public:
  // Up to two connections are answered at once, each on a worker thread. The location is set
  // before the service starts and is not changed afterwards, so the workers can read it without a
  // lock.
  explicit RedirectServer(std::string location)
      : service_(g_threaded_socket_service_new(2)), location_(std::move(location)) {
    port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
    g_signal_connect(service_, "run", G_CALLBACK(answer), this);
    g_socket_service_start(service_);
  }
  ~RedirectServer() {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Runs on the service's own thread.
  static gboolean answer(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                         gpointer data) {
    // Blocking reads and writes are fine here because the main thread, which has to keep the web
    // view running, is not the one waiting.
    auto* self = static_cast<RedirectServer*>(data);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[4096];
    std::string request;
    // A request head ends with an empty line and may arrive in pieces. The search covers all the
    // text so far, not just the latest piece, because the end mark itself can be split, with
    // "\r\n\r" in one read and "\n" in the next.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      // Zero means the client closed the connection and a negative number means an error. Either
      // way no complete request came, so there is nothing to answer.
      if (n <= 0) {
        return TRUE;
      }
      request.append(buffer, static_cast<size_t>(n));
    }
    // The path asked for plays no part in the answer. A length of zero together with "Connection:
    // close" tells the client that no body follows, so it can act on the redirect at once.
    const std::string response = "HTTP/1.1 302 Found\r\nLocation: " + self->location_ +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // A plain write may send just part of the data; this call goes on until all of it is written
    // or an error occurs.
    g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)),
                              response.data(), response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }

  GSocketService* service_;
  std::string location_;
  guint16 port_ = 0;
};

TEST(GtkWebViewLoad, RefusedRedirectIsNotAFailure) {
  RedirectServer server("zod://redirect.cmd/?1");
  RecordedView page;
  page.view->loadUrl(server.url("/start"));
  // The first navigation is the http address itself, so the wait is for the redirect's target to
  // become the newest entry.
  ASSERT_TRUE(runUntil([&] {
    return !page.navigations.empty() && page.navigations.back().url == "zod://redirect.cmd/?1";
  }));
  // Completing another load gives a failure caused by the refused redirect time to be recorded
  // before the list is checked.
  ASSERT_TRUE(page.loadAndWait("<p>after</p>", kBase));
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(page.failures.empty()) << page.failures.front().second;
  // Just the page loaded last counts as finished; the refused redirect must not add to it.
  EXPECT_EQ(page.finished, 1);
}

TEST(GtkWebViewLoad, StoppedOrReplacedLoadsAreNotFailures) {
  SilentServer server;
  RecordedView page;
  page.view->loadUrl(server.url("/stopped"));
  // Waits for both signs, so the load is known to be under way in the view and to have reached the
  // server. Stopping earlier could test a load that had not really begun.
  ASSERT_TRUE(runUntil([&] { return page.started == 1 && server.connections() > 0; }));
  page.view->stopLoading();

  page.view->loadUrl(server.url("/replaced"));
  ASSERT_TRUE(runUntil([&] { return page.started == 2 && server.connections() > 1; }));
  // This load replaces the second one without a call to stopLoading, which is the other way of
  // abandoning a load.
  ASSERT_TRUE(page.loadAndWait("<p>after</p>", kBase));

  EXPECT_TRUE(page.failures.empty()) << page.failures.front().second;
  EXPECT_EQ(page.finished, 1);
  EXPECT_EQ(page.view->currentUrl(), kBase);
}

TEST(GtkWebViewScript, EvaluateReadsTextResults) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<title>Titled</title><p>x</p>", kBase));
  EXPECT_EQ(page.view->evaluateScript("document.title"), "Titled");
  // Results that are not strings come back as their text, here a number as "42".
  EXPECT_EQ(page.view->evaluateScript("6 * 7"), "42");
  EXPECT_EQ(page.view->evaluateScript("'caf\\u00e9 \\u4f60\\u597d'"), "café 你好");
  // An empty string is a result and must stay distinct from nullopt, which the next lines expect
  // for undefined, null, a thrown error and text that does not parse.
  EXPECT_EQ(page.view->evaluateScript("''"), "");
  EXPECT_EQ(page.view->evaluateScript("undefined"), std::nullopt);
  EXPECT_EQ(page.view->evaluateScript("null"), std::nullopt);
  EXPECT_EQ(page.view->evaluateScript("throw new Error('no')"), std::nullopt);
  EXPECT_EQ(page.view->evaluateScript("this is not script"), std::nullopt);
  // The page is still usable after a failed evaluation.
  EXPECT_EQ(page.view->evaluateScript("document.title"), "Titled");
}

TEST(GtkWebViewScript, EvaluateBeforeAnyPageRunsInTheEmptyDocument) {
  RecordedView page;
  // Nothing has been loaded, yet the evaluation must give a result and not nullopt.
  EXPECT_EQ(page.view->evaluateScript("6 * 7"), "42");
}

TEST(GtkWebViewScript, LinesRunInTheOrderTheyWereSent) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>order</p>", kBase));
  page.view->evaluateScriptNoResult("window.seen = [];");
  // Engine lines that may be joined mix with plain ones, synchronous ones
  // and lines too long to join.
  for (int i = 0; i < 300; ++i) {
    const std::string line = "window.seen.push(" + std::to_string(i) + ");";
    // The order of the branches matters where conditions overlap: 75 is divisible by 3 but is sent
    // synchronously, and 210 is sent as a long line.
    if (i % 50 == 25) {
      // The length proves that earlier lines were not overtaken. At i = 25 the answer must be 26:
      // the 25 lines sent before, joined or not, plus this one.
      EXPECT_EQ(page.view->evaluateScript(line + " String(window.seen.length)"),
                std::to_string(i + 1));
    } else if (i % 100 == 10) {
      // The padding sits behind a comment mark, so the line still pushes one number while being
      // more than 100 KiB long.
      page.view->evaluateScriptBatched(line + "//" + std::string(100 * 1024, 'x'));
    } else if (i % 3 == 0) {
      page.view->evaluateScriptNoResult(line);
    } else {
      page.view->evaluateScriptBatched(line);
    }
    // Letting the main context run now and then makes waiting lines go out at varying points, not
    // just when another kind of line forces them.
    if (i % 7 == 0) {
      drainMainContext();
    }
  }
  // The length is needed as well, because every() is also true for an empty or shortened list.
  // Lost lines at the end would show up as a smaller number after the colon.
  const auto seen = page.view->evaluateScript(
      "window.seen.every(function (v, i) { return v === i; }) + ':' + window.seen.length");
  EXPECT_EQ(seen, "true:300");
}

TEST(GtkWebViewScript, JoinedEngineLinesEachRunOnTheirOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* seen;
  };
  // The expected text lists the pushes that must survive. In the second case the unclosed push(1
  // and the throw add nothing, while 0, 2 and 3 remain. The if line is a statement and not an
  // expression, and the first case ends in a comment, so the way lines are joined must cope with
  // both.
  const Case cases[] = {
      {"one line throws", {"seen.push(0)", "throw new Error('x')", "seen.push(1) // note"}, "0,1"},
      {"one line does not parse",
       {"seen.push(0)", "seen.push(1", "if (seen.length) { seen.push(2) }", "throw 1",
        "seen.push(3)"},
       "0,2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each case, so a broken line from one case cannot affect the next.
    RecordedView page;
    ASSERT_TRUE(page.loadAndWait("<p>lines</p>", kBase));
    page.view->evaluateScriptNoResult("window.seen = [];");
    for (const std::string& line : c.lines) {
      page.view->evaluateScriptBatched(line);
    }
    // Asked again until the text matches, so the check does not rely on the moment at which the
    // joined lines run.
    EXPECT_TRUE(runUntil([&] { return page.view->evaluateScript("seen.join()") == c.seen; }))
        << page.view->evaluateScript("seen.join()").value_or("(none)");
  }
}

TEST(GtkWebViewScript, TenMegabyteLiteralArrivesWhole) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>big</p>", kBase));
  const size_t size = 10 * 1024 * 1024;
  std::string text(size, 'a');
  // Marks the middle and the end. A missing or repeated piece in the first half would move the 'm'
  // away from index 5242880, and a lost tail would change the final "az"; the length alone would
  // not show pieces that swapped places.
  text[size / 2] = 'm';
  text.back() = 'z';
  page.view->evaluateScriptNoResult("window.big = '" + text + "';");
  EXPECT_EQ(page.view->evaluateScript("String(window.big.length)"), std::to_string(size));
  EXPECT_EQ(page.view->evaluateScript("window.big.indexOf('m') + ':' + window.big.slice(-2)"),
            std::to_string(size / 2) + ":az");
}

TEST(GtkWebViewScript, ViewDestroyedWhileWaitingEndsTheWait) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>busy</p>", kBase));
  // The page is busy for a while, so the posted work runs during the wait
  // and destroys the view before any result exists.
  gtkPlatform().mainLoop().post([&] { page.view.reset(); });
  // Taken before the call because page.view is emptied while the call is still running. The
  // pointer must not be used once the call has returned.
  auto* view = page.view.get();
  // The script would answer "1" after half a second, so nullopt shows that the wait ended because
  // the view went away.
  EXPECT_EQ(view->evaluateScript("var end = Date.now() + 500; while (Date.now() < end) {} 1"),
            std::nullopt);
  EXPECT_EQ(page.view, nullptr);
}

TEST(GtkWebViewScript, ASynchronousEvaluationGivesUpOnABusyPage) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>busy</p>", kBase));
  // Busy for well over the bound, but not for ever, so the page is usable
  // again afterwards.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(page.view->evaluateScript("var end = Date.now() + 4000; while (Date.now() < end) {} 1"),
            std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - start;
  // An earlier return would mean that something other than the time limit ended the wait. The 100
  // ms below and the 2 seconds above leave room for timer precision and a slow machine.
  EXPECT_GE(waited, platform::kSyncEvaluationLimit - std::chrono::milliseconds(100));
  EXPECT_LT(waited, platform::kSyncEvaluationLimit + std::chrono::seconds(2));
  // The late answer of the abandoned evaluation is no one's; the next one
  // gets its own.
  EXPECT_TRUE(runUntil([&] { return page.view->evaluateScript("'free'") == "free"; }));
}

TEST(GtkWebViewScript, AnEvaluationWithACompletionAnswersLaterAndNotAfterTheViewIsGone) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>later</p>", kBase));
  // Optional entries keep "answered without a result" apart from "not answered yet": the thrown
  // error adds an entry holding nullopt, so the size still reaches 2.
  std::vector<std::optional<std::string>> answers;
  page.view->evaluateScriptThen(
      "6 * 7", [&](std::optional<std::string> answer) { answers.push_back(std::move(answer)); });
  page.view->evaluateScriptThen("throw new Error('no')", [&](std::optional<std::string> answer) {
    answers.push_back(std::move(answer));
  });
  EXPECT_TRUE(answers.empty()) << "answered inside the call";
  ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[0], "42");
  EXPECT_EQ(answers[1], std::nullopt);

  // The completion refers to this local variable, which is why it must not run at some later time
  // once the view is gone.
  bool called = false;
  page.view->evaluateScriptThen("1", [&](std::optional<std::string>) { called = true; });
  // Destroys the view while the answer is still outstanding; draining then gives a late completion
  // the chance to show itself.
  page.view.reset();
  drainMainContext();
  EXPECT_FALSE(called);
}

TEST(GtkWebViewConsole, WhatThePageDidNotCatchArrivesAsErrors) {
  RecordedView page;
  ASSERT_TRUE(
      page.loadAndWait("<script src='missing-file.js'></script>"
                       "<script>\n\nundefinedFunction();</script>"
                       "<script>Promise.reject(new TypeError('no luck'));</script>",
                       kBase));
  ASSERT_TRUE(runUntil([&] { return page.console.size() >= 3; }));
  const std::string all = page.console[0] + "\n" + page.console[1] + "\n" + page.console[2];
  for (const std::string& expected :
       {std::string("failed to load script ") + "file:///", std::string("Uncaught ReferenceError"),
        std::string(":3:"), std::string("Unhandled promise rejection: TypeError: no luck")}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
  }
  // levels runs parallel to console, so the same index gives the level of a message.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(page.levels[i], platform::ConsoleLevel::Error) << page.console[i];
  }
}

TEST(GtkWebViewConsole, MessagesFromPageAndFramesReachTheHook) {
  RecordedView page;
  ASSERT_TRUE(
      page.loadAndWait("<script>console.log('hello', 42, {a: [1, 'b']}, null);"
                       "console.error('bad', new Error('boom'));</script>"
                       "<iframe srcdoc=\"<script>console.warn('from frame')</script>\"></iframe>",
                       kBase));
  page.view->evaluateScriptNoResult("console.info('later'); console.debug(undefined, true);");
  ASSERT_TRUE(runUntil([&] { return page.console.size() >= 5; }));
  using platform::ConsoleLevel;
  // Arguments are joined by spaces. Strings at the top level stay bare, while objects are written
  // as JSON with quoted keys and strings.
  EXPECT_EQ(page.console[0], "hello 42 {\"a\":[1,\"b\"]} null");
  // Warnings and errors carry their level and where the page wrote them.
  EXPECT_TRUE(page.console[1].starts_with("bad Error: boom (" + std::string(kBase) + ":1:"))
      << page.console[1];
  EXPECT_TRUE(page.console[2].starts_with("from frame")) << page.console[2];
  EXPECT_EQ(page.console[3], "later");
  EXPECT_EQ(page.console[4], "undefined true");
  EXPECT_EQ(page.levels[0], ConsoleLevel::Log);
  EXPECT_EQ(page.levels[1], ConsoleLevel::Error);
  EXPECT_EQ(page.levels[2], ConsoleLevel::Warning);
  // console.info has no level of its own here and arrives as Log.
  EXPECT_EQ(page.levels[3], ConsoleLevel::Log);

  // Views share a web process but each hears only its own page.
  RecordedView other;
  ASSERT_TRUE(other.loadAndWait("<script>console.log('other page')</script>", kBase));
  page.view->evaluateScriptNoResult("console.log('first page again')");
  // Exact sizes matter: the first page had five messages and gains one, and the other has its
  // single one. A message delivered to both views would push a count past these numbers.
  ASSERT_TRUE(runUntil([&] { return page.console.size() == 6 && other.console.size() == 1; }));
  EXPECT_EQ(other.console[0], "other page");
  EXPECT_EQ(page.console[5], "first page again");
}

TEST(GtkWebViewNavigation, ScriptCommandIsOfferedAsOtherAndCancelledSilently) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>commands</p>", kBase));
  // Loading the page has already recorded a navigation, so the command is recognised by growth
  // from this count.
  const size_t before = page.navigations.size();
  page.view->evaluateScriptNoResult("location.href = 'zod://x.y/?a';");
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() > before; }));
  const auto& command = page.navigations.back();
  EXPECT_EQ(command.url, "zod://x.y/?a");
  EXPECT_EQ(command.type, NavigationType::Other);

  // A command URL the engine itself loads and refuses is no failure either.
  page.view->loadUrl("zod://x.y/?b");
  ASSERT_TRUE(runUntil([&] { return page.navigations.back().url == "zod://x.y/?b"; }));

  // Anything the refusals caused would arrive before this load's events.
  ASSERT_TRUE(page.loadAndWait("<p>next</p>", "file:///corvane-e2e/next.html"));
  EXPECT_TRUE(page.failures.empty()) << page.failures.front().second;
  // The two page loads account for both counts; neither command may add a start or a finish.
  EXPECT_EQ(page.started, 2);
  EXPECT_EQ(page.finished, 2);
  EXPECT_EQ(page.view->evaluateScript("document.body.textContent"), "next");
}

TEST(GtkWebViewNavigation, DecisionCanEvaluateScriptSynchronously) {
  RecordedView page;
  std::vector<std::optional<std::string>> readInside;
  page.decide = [&](const platform::NavigationRequest& request) {
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix. Other addresses, such as the page's own, must be allowed or the test's page would
    // not load.
    if (request.url.rfind("zod:", 0) != 0) {
      return PolicyDecision::Allow;
    }
    // As a command's plugin does: answer the page while the decision is open.
    page.view->evaluateScriptNoResult("window.answered = (window.answered || 0) + 1;");
    // Must already see the increment sent just before it, even though the navigation is still
    // undecided.
    readInside.push_back(page.view->evaluateScript("document.title + ':' + window.answered"));
    return PolicyDecision::Cancel;
  };
  ASSERT_TRUE(page.loadAndWait("<title>T</title>", kBase));
  page.view->evaluateScriptNoResult("location.href = 'zod://a.b/?1';");
  ASSERT_TRUE(runUntil([&] { return readInside.size() == 1; }));
  // Sent only after the first command was answered, since changes of location.href made in one
  // task can be merged. The "T:2" it yields also shows that cancelling the first left the page and
  // its variables in place.
  page.view->evaluateScriptNoResult("location.href = 'zod://a.b/?2';");
  ASSERT_TRUE(runUntil([&] { return readInside.size() == 2; }));
  EXPECT_EQ(readInside[0], "T:1");
  EXPECT_EQ(readInside[1], "T:2");
  EXPECT_TRUE(page.failures.empty());
}

TEST(GtkWebViewNavigation, ManyCommandsInOneTaskAreMerged) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<p>burst</p>", kBase));
  const size_t before = page.navigations.size();
  page.view->evaluateScriptNoResult(
      "for (var i = 0; i < 100; ++i) location.href = 'zod://burst.n/?' + i;");
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() > before; }));
  // Later arrivals would come before this round trip's answer.
  page.view->evaluateScript("1");
  drainMainContext();
  // How many of the changes arrive is printed and recorded but not checked. What is required is
  // that the last one, i = 99, is the newest navigation.
  const size_t arrived = page.navigations.size() - before;
  std::cout << "[ info ] " << arrived << " of 100 location.href changes in one task reached "
            << "the navigation decision\n";
  RecordProperty("arrivedOf100", static_cast<int>(arrived));
  EXPECT_EQ(page.navigations.back().url, "zod://burst.n/?99");
  EXPECT_TRUE(page.failures.empty());
}

// Frames navigate through the same decision as the page, but only the main
// document's own loads start a main document.
TEST(GtkWebViewNavigation, FrameNavigationsNeverStartTheMainDocument) {
  RecordedView page;
  // Entry 0 is the page itself and entry 1 the frame found while parsing, so the indexes below
  // start from there.
  ASSERT_TRUE(page.loadAndWait(
      "<iframe id='parsed' src='zod://frame.parsed/?1'></iframe><div id='box'></div>", kBase));
  page.view->evaluateScriptNoResult(
      "document.getElementById('parsed').src = 'zod://frame.set/?2';"
      "var made = document.createElement('iframe'); made.src = 'zod://frame.created/?3';"
      "document.body.appendChild(made);");
  // This script starts two frame navigations, which become entries 2 and 3. Their order is not
  // checked, but waiting for both makes sure that the next change lands at index 4.
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() >= 4; }));
  page.view->evaluateScriptNoResult(
      "document.getElementById('parsed').setAttribute('src', 'zod://frame.attr/?4');");
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() >= 5; }));
  page.view->evaluateScriptNoResult("location.href = 'zod://main.cmd/?5';");
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() >= 6; }));

  // The waits accept more entries than asked for; this exact count rules out extra navigations
  // before the indexes are used.
  ASSERT_EQ(page.navigations.size(), 6u);
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(page.navigations[i].type, NavigationType::Other) << page.navigations[i].url;
  }
  // Neither the four frame navigations nor the command from the page itself may add a main
  // document.
  EXPECT_EQ(page.mainDocuments, std::vector<std::string>{kBase});
  EXPECT_EQ(page.navigations[1].url, "zod://frame.parsed/?1");
  EXPECT_EQ(page.navigations[4].url, "zod://frame.attr/?4");
  EXPECT_EQ(page.navigations[5].url, "zod://main.cmd/?5");
  EXPECT_TRUE(page.failures.empty());
}

TEST(GtkWebViewNavigation, LinkClickIsOfferedAndCanBeRefused) {
  RecordedView page;
  page.decide = [](const platform::NavigationRequest& request) {
    return request.url.find("refused") != std::string::npos ? PolicyDecision::Cancel
                                                            : PolicyDecision::Allow;
  };
  ASSERT_TRUE(page.loadAndWait("<a id='go' href='refused.html'>go</a>", kBase));
  // A click made by script is still expected to be reported as LinkClicked, unlike a change of
  // location.href, which is Other.
  page.view->evaluateScriptNoResult("document.getElementById('go').click();");
  ASSERT_TRUE(runUntil([&] { return page.navigations.size() >= 2; }));
  EXPECT_EQ(page.navigations[1].url, "file:///corvane-e2e/refused.html");
  EXPECT_EQ(page.navigations[1].type, NavigationType::LinkClicked);
  ASSERT_TRUE(page.loadAndWait("<p>next</p>", kBase));
  EXPECT_TRUE(page.failures.empty());
  // Counts the two loads of HTML text; the refused link must not start one.
  EXPECT_EQ(page.started, 2);
}

TEST(GtkWebViewNavigation, PageMeantForANewWindowLoadsInTheSameView) {
  testing::TempDir folder;
  // Real files are needed because the linked page is loaded from its own address and not handed
  // over as text.
  std::ofstream(folder / "index.html") << "<a id='go' href='other.html' target='_blank'>go</a>";
  std::ofstream(folder / "other.html") << "<p>other</p>";
  const std::string index = "file://" + (folder / "index.html").string();
  const std::string other = "file://" + (folder / "other.html").string();
  RecordedView page;
  page.view->loadUrl(index);
  ASSERT_TRUE(runUntil([&] { return page.finished == 1; }));
  page.view->evaluateScriptNoResult("document.getElementById('go').click();");
  // The finish is counted on the same view, which shows that the page meant for a new window was
  // loaded here.
  ASSERT_TRUE(runUntil([&] { return page.finished == 2; }));
  EXPECT_EQ(page.view->currentUrl(), other);
  // Asked once, as a main document, and not again when it loads here.
  ASSERT_EQ(page.navigations.size(), 2u);
  EXPECT_EQ(page.navigations[1].url, other);
  EXPECT_EQ(page.mainDocuments.back(), other);
  EXPECT_EQ(page.navigations[1].type, NavigationType::LinkClicked);
}

}  // namespace
}  // namespace corvane::e2e
