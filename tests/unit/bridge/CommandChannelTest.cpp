// The command channel between a page's queue and its plugins, with the page
// played by the test web view: which commands run, in which order, and what
// happens when the page changes, the view goes, or a plugin call spins the
// main loop.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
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

// The command text page script queues for a call, as the bridge script
// builds it: the command URL without its scheme.
std::string queued(const std::string& method, const std::vector<std::string>& args) {
  return testing::commandUrl("zodProbe", method, args).substr(std::string("zod://").size());
}

class CommandChannelTest : public ::testing::Test {
 protected:
  CommandChannelTest() {
    EUExProbe::calls.clear();
    EUExProbe::whileRunning = nullptr;
    harness.registerPlugin<EUExProbe>("EUExProbe");
    // The page answers each take with the next queue content set by the test.
    web().scriptResult = [this](const std::string& script) -> std::optional<std::string> {
      if (script != CommandChannel::kTakeQueueScript || pageQueues.empty()) {
        return std::nullopt;
      }
      nlohmann::json queue = pageQueues.front();
      pageQueues.pop_front();
      return queue.dump();
    };
  }
  ~CommandChannelTest() override { EUExProbe::whileRunning = nullptr; }

  platform::test::TestWebView& web() { return harness.web(); }
  // The page navigates to the command at the head of `queue`, which holds
  // the whole burst.
  void announce(const std::vector<std::string>& queue) {
    pageQueues.push_back(queue);
    web().requestNavigation("zod://" + queue.front(), NavigationType::Other, web().currentUrl());
  }

  PluginHarness harness;
  std::deque<std::vector<std::string>> pageQueues;
};

TEST_F(CommandChannelTest, ABurstRunsOnceInOrderFromOneNavigation) {
  announce(
      {queued("a", {"1"}), queued("b", {"x&y", "中"}), queued("a", {}), queued("a", {"it's"})});
  // The navigation's own command runs before the decision returns.
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:1"});
  EXPECT_EQ(web().finishEvaluations(), 1);
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:1", "b:x&y,中", "a:", "a:it's"}));
  EXPECT_EQ(harness.view->meZOdManager().channel().takesInFlight(), 0u);
}

TEST_F(CommandChannelTest, ANavigationBeforeTheEarlierTakeAnswersWaitsForIt) {
  announce({queued("a", {"1"}), queued("a", {"2"})});
  // The page has queued more and navigated again before the engine heard
  // the answer of the first take.
  announce({queued("b", {"3"}), queued("b", {"4"})});
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:1"});
  web().finishEvaluations();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:1", "a:2", "b:3", "b:4"}));
}

TEST_F(CommandChannelTest, AHandMadeCommandNavigationDoesNotSwallowTheQueueHead) {
  // The page navigated to a command itself while its queue held another.
  pageQueues.push_back({queued("b", {"queued"})});
  web().requestNavigation("zod://zodProbe.a/?own", NavigationType::Other, web().currentUrl());
  web().finishEvaluations();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:own", "b:queued"}));
}

TEST_F(CommandChannelTest, CommandsOfAPageBeingLeftDoNotReachTheNextPage) {
  announce({queued("a", {"old"}), queued("a", {"old-queued"})});
  harness.loadPage("file:///next.html");
  web().finishEvaluations();
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:old"});

  // The new page's commands flow as usual.
  announce({queued("b", {"new"}), queued("b", {"new-queued"})});
  web().finishEvaluations();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:old", "b:new", "b:new-queued"}));
}

TEST_F(CommandChannelTest, AnAnswerAfterTheViewWasRecycledIsIgnored) {
  announce({queued("a", {"1"}), queued("a", {"2"})});
  // Recycling drops the view's plugins and its channel; the web view stays
  // and the page's answer still arrives.
  harness.view->reset();
  web().finishEvaluations();
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:1"});
}

TEST_F(CommandChannelTest, TakenQueuesThatAreNotTextArraysGiveNoCommands) {
  struct Case {
    std::optional<std::string> answer;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}},
      {"", {}},
      {"[]", {}},
      {"not json", {}},
      {"{\"0\":\"zodProbe.a/\"}", {}},
      {"[\"zodProbe.a/?%22\",7,null,\"x\\\"y\\u4e2d\"]", {"zodProbe.a/?%22", "x\"y中"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(absent)"));
    EXPECT_EQ(CommandChannel::parseTakenQueue(c.answer), c.texts);
  }
}

// A plugin call that spins the main loop (a synchronous evaluation) may see
// the page's answers and its next navigation arrive; the next command must
// not run inside that call.
TEST_F(CommandChannelTest, ACommandArrivingDuringAPluginCallRunsOnTheNextTurnInOrder) {
  bool nested = false;
  EUExProbe::whileRunning = [&](const std::string& method) {
    if (method != "a" || nested) {
      return;
    }
    nested = true;
    // What the nested main loop delivers: the take's answer, then the page's
    // next command navigation and the answer of its take.
    web().finishEvaluations();
    web().requestNavigation("zod://zodProbe.b/?inner", NavigationType::Other, web().currentUrl());
    web().finishEvaluations();
    EXPECT_EQ(EUExProbe::calls.back(), "a:outer") << "a command ran inside the running call";
  };
  web().requestNavigation("zod://zodProbe.a/?outer", NavigationType::Other, web().currentUrl());
  EXPECT_EQ(EUExProbe::calls, std::vector<std::string>{"a:outer"});
  EXPECT_EQ(harness.view->meZOdManager().waitingCommands(), 1u);

  harness.platform.loop.runPending();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner"}));

  // A command after that waits for nothing.
  web().requestNavigation("zod://zodProbe.a/?after", NavigationType::Other, web().currentUrl());
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner", "a:after"}));
}

// A command that comes while others wait for the next turn queues behind them.
TEST_F(CommandChannelTest, WaitingCommandsKeepTheirPlaceBeforeLaterOnes) {
  bool nested = false;
  EUExProbe::whileRunning = [&](const std::string& method) {
    if (method == "a" && !nested) {
      nested = true;
      web().finishEvaluations();
      web().requestNavigation("zod://zodProbe.b/?inner", NavigationType::Other, web().currentUrl());
      web().finishEvaluations();
    }
  };
  web().requestNavigation("zod://zodProbe.a/?outer", NavigationType::Other, web().currentUrl());
  web().requestNavigation("zod://zodProbe.a/?after", NavigationType::Other, web().currentUrl());
  web().finishEvaluations();
  harness.platform.loop.runPending();
  EXPECT_EQ(EUExProbe::calls, (std::vector<std::string>{"a:outer", "b:inner", "a:after"}));
}

std::string engineLog(const PluginHarness& harness) {
  std::ifstream in(harness.home() / "tmp" / "log.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(CommandChannelTest, SlowPluginCallsAreLoggedWithObjectMethodAndTime) {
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
