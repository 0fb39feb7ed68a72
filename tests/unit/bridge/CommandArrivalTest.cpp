// Commands on their way from a page's frames to its plugins, with the page
// played by the test web view: which frames may send them, which run, in
// which order, and what happens when the page changes or a plugin call
// spins the main loop.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "bridge/EUExManager.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using platform::NavigationType;
using testing::PluginHarness;

// Records every call as "method:arg,arg" and can act while a call runs.
class EUExProbe : public EUExPlugin<EUExProbe> {
 public:
  using EUExPlugin::EUExPlugin;
  static const MethodTable& methodTable() {
    static const MethodTable table{{"a", &EUExProbe::a}, {"b", &EUExProbe::b}};
    return table;
  }
  void a(const std::vector<std::string>& args) { record("a", args); }
  void b(const std::vector<std::string>& args) { record("b", args); }

  static inline std::vector<std::string> calls;
  static inline std::function<void(const std::string& method)> whileRunning;

 private:
  void record(const std::string& method, const std::vector<std::string>& args) {
    std::string text = method + ":";
    for (size_t i = 0; i < args.size(); ++i) {
      text += (i == 0 ? "" : ",") + args[i];
    }
    calls.push_back(text);
    if (whileRunning) {
      whileRunning(method);
    }
  }
};

// The command text the bridge script hands over for a call: the command
// URL without its scheme.
std::string command(const std::string& method, const std::vector<std::string>& args) {
  return testing::commandUrl("zodProbe", method, args).substr(std::string("zod://").size());
}

class CommandArrivalTest : public ::testing::Test {
 protected:
  CommandArrivalTest() {
    EUExProbe::calls.clear();
    EUExProbe::whileRunning = nullptr;
    harness.registerPlugin<EUExProbe>("EUExProbe");
  }
  ~CommandArrivalTest() override { EUExProbe::whileRunning = nullptr; }

  platform::test::TestWebView& web() { return harness.web(); }
  // Console warnings the engine wrote into the page.
  std::vector<std::string> warnings() {
    std::vector<std::string> found;
    for (const std::string& line : web().evaluated()) {
      if (line.starts_with("console.warn(")) {
        found.push_back(line);
      }
    }
    return found;
  }

  PluginHarness harness;
};

TEST_F(CommandArrivalTest, CommandsOfTheWidgetsPageRunOnceEachInOrder) {
  for (int i = 0; i < 5; ++i) {
    web().playCommand(command(i % 2 == 0 ? "a" : "b", {std::to_string(i), "x&y"}));
  }
  EXPECT_EQ(EUExProbe::calls,
            (std::vector<std::string>{"a:0,x&y", "b:1,x&y", "a:2,x&y", "b:3,x&y", "a:4,x&y"}));
  // Nothing is asked of the page on the way: no take, no shift.
  EXPECT_EQ(web().unfinishedEvaluations(), 0u);
}

TEST_F(CommandArrivalTest, FramesOfOtherOriginsCannotDriveTheBridge) {
  const auto frame = platform::test::TestWebView::subFrameAt("http://127.0.0.1:9/evil.html");
  web().clearEvaluated();
  web().playCommand(command("a", {"1"}), frame);
  web().playCommand(command("a", {"2"}), frame);
  EXPECT_TRUE(EUExProbe::calls.empty());
  ASSERT_EQ(warnings().size(), 1u) << "one warning per page";
  EXPECT_NE(warnings()[0].find("http://127.0.0.1:9"), std::string::npos) << warnings()[0];
  EXPECT_NE(warnings()[0].find("<access origin="), std::string::npos) << warnings()[0];

  // A local frame of the widget's own folder works, for the top page.
  web().playCommand(command("b", {"3"}),
                    platform::test::TestWebView::subFrameAt(web().currentUrl() + "#frame"));
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"b:3"});

  // The next page warns again.
  web().playPageLoad(web().currentUrl());
  web().clearEvaluated();
  web().playCommand(command("a", {"4"}), frame);
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(CommandArrivalTest, OriginsTheWidgetListsKeepTheBridge) {
  harness.view->mwWgt = std::make_shared<WWidget>();
  harness.view->mwWgt->accessOrigins = {{"https://example.com", true}};
  web().playCommand(command("a", {"sub"}),
                    platform::test::TestWebView::subFrameAt("https://api.example.com/x.html"));
  web().playCommand(command("a", {"other"}),
                    platform::test::TestWebView::subFrameAt("https://example.org/x.html"));
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:sub"});
}

// The web engine does not say which frame set a zod: address; it runs
// only when no frame of the page lacks the bridge.
TEST_F(CommandArrivalTest, HandWrittenCommandAddressesNeedEveryFrameAllowed) {
  const std::string url = testing::commandUrl("zodProbe", "a", {"hand"});
  EXPECT_EQ(web().requestNavigation(url, NavigationType::Other), platform::PolicyDecision::Cancel);
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:hand"});

  web().frames.push_back(platform::test::TestWebView::subFrameAt("http://127.0.0.1:9/f.html"));
  web().clearEvaluated();
  EXPECT_EQ(web().requestNavigation(url, NavigationType::Other), platform::PolicyDecision::Cancel);
  EXPECT_EQ(web().requestNavigation(url, NavigationType::Other), platform::PolicyDecision::Cancel);
  EXPECT_EQ(EUExProbe::calls.size(), 1u);
  EXPECT_EQ(warnings().size(), 1u);

  // The frame went: the page may write command addresses again.
  web().frames.pop_back();
  web().requestNavigation(url, NavigationType::Other);
  EXPECT_EQ(EUExProbe::calls.size(), 2u);
}

// A page of another origin shown in the view gets no stubs and none of its
// commands run.
TEST_F(CommandArrivalTest, RemotePagesGetNoStubsAndNoDispatch) {
  harness.quorelJs = "var zod={};";
  web().clearEvaluated();
  web().playPageLoad("http://127.0.0.1:9/remote.html");
  for (const std::string& line : web().evaluated()) {
    EXPECT_NE(line, "var zod={};");
  }
  web().playCommand(command("a", {"remote"}));
  web().requestNavigation(testing::commandUrl("zodProbe", "a", {"hand"}), NavigationType::Other);
  EXPECT_TRUE(EUExProbe::calls.empty());

  web().playPageLoad("file://" + (harness.bundle() / "widget" / "index.html").string());
  EXPECT_EQ(web().evaluated().back(), "window.zodOnload(0)");
  EXPECT_EQ(web().evaluated()[web().evaluated().size() - 2], "var zod={};");
}

// A plugin call that spins the main loop (a synchronous evaluation) may see
// the page's answers and its next navigation arrive; the next command must
// not run inside that call.
TEST_F(CommandArrivalTest, ACommandArrivingDuringAPluginCallRunsOnTheNextTurnInOrder) {
  bool nested = false;
  EUExProbe::whileRunning = [&](const std::string& method) {
    if (method != "a" || nested) {
      return;
    }
    nested = true;
    // What the nested main loop delivers: the page's next command.
    web().playCommand(command("b", {"inner"}));
    EXPECT_EQ(EUExProbe::calls.back(), "a:outer") << "a command ran inside the running call";
  };
  web().playCommand(command("a", {"outer"}));
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:outer"});
  EXPECT_EQ(harness.view->meZOdManager().waitingCommands(), 1u);

  harness.platform.loop.runPending();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner"}));

  // A command after that waits for nothing.
  web().playCommand(command("a", {"after"}));
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner", "a:after"}));
}

// A command that comes while others wait for the next turn queues behind them.
TEST_F(CommandArrivalTest, WaitingCommandsKeepTheirPlaceBeforeLaterOnes) {
  bool nested = false;
  EUExProbe::whileRunning = [&](const std::string& method) {
    if (method == "a" && !nested) {
      nested = true;
      web().playCommand(command("b", {"inner"}));
    }
  };
  web().playCommand(command("a", {"outer"}));
  web().playCommand(command("a", {"after"}));
  harness.platform.loop.runPending();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner", "a:after"}));
}

std::string engineLog(const PluginHarness& harness) {
  std::ifstream in(harness.home() / "tmp" / "log.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(CommandArrivalTest, SlowPluginCallsAreLoggedWithObjectMethodAndTime) {
  EUExProbe::whileRunning = [&](const std::string& method) {
    harness.platform.loop.advance(method == "a" ? std::chrono::milliseconds(40)
                                                : std::chrono::milliseconds(3));
  };
  harness.call("zodProbe", "b", {});
  EXPECT_EQ(engineLog(harness), "");
  harness.call("zodProbe", "a", {});
  const std::string log = engineLog(harness);
  EXPECT_NE(log.find("zodProbe.a"), std::string::npos) << log;
  EXPECT_NE(log.find("40 ms"), std::string::npos) << log;
  EXPECT_EQ(log.find("zodProbe.b"), std::string::npos) << log;
}

}  // namespace
}  // namespace corvane
