/*
 * Drives command navigations and harness calls into the view's plugin manager and checks what
 * comes back, either as script evaluated in the page or as plugins held by the manager. The echo
 * plugin replies through callbacks, so the test reads its effect from the evaluated text. Two
 * tests at the end check the error code and operation id helpers without a view.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bridge/EUExManager.h"
#include "support/EUExEcho.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using platform::NavigationType;
using platform::PolicyDecision;
using testing::EUExEcho;
using testing::PluginHarness;

class CommandDispatchTest : public ::testing::Test {
 protected:
  // Registering creates no plugin yet; the first command that names the object does, which is why
  // a count of 0 can prove that nothing was dispatched.
  void SetUp() override { harness.registerPlugin<EUExEcho>("EUExEcho"); }
  PluginHarness harness;
};

TEST_F(CommandDispatchTest, AHandWrittenCommandAddressRunsThePluginAndIsCancelled) {
  auto& web = harness.web();
  web.clearEvaluated();
  // The argument is decoded and then escaped again for the script string: it%27s reaches the
  // plugin as it's and returns as 'it\'s'.
  auto decision =
      web.requestNavigation("zod://zodEcho.echo/?it%27s", NavigationType::Other, web.currentUrl());
  EXPECT_EQ(decision, PolicyDecision::Cancel);
  // The command runs before the decision returns; nothing else is asked of
  // the page.
  EXPECT_EQ(web.evaluated(),
            std::vector<std::string>{"if(zodEcho.cbEcho!=null){zodEcho.cbEcho(0,0,'it\\'s');}"});
}

TEST_F(CommandDispatchTest, OnlyScriptStartedNavigationsAreCommands) {
  for (auto type : {NavigationType::LinkClicked, NavigationType::FormSubmitted,
                    NavigationType::BackForward, NavigationType::Reload}) {
    auto& web = harness.web();
    web.requestNavigation("zod://zodEcho.echo/?x", type, web.currentUrl());
  }
  EXPECT_EQ(harness.view->meZOdManager().pluginCount(), 0u);
}

TEST_F(CommandDispatchTest, OnePluginPerObjectAndView) {
  harness.call("zodEcho", "echo", {"a"});
  auto* first = harness.view->meZOdManager().plugin("zodEcho");
  ASSERT_NE(first, nullptr);
  harness.call("zodEcho", "echoCount", {});
  EXPECT_EQ(harness.view->meZOdManager().plugin("zodEcho"), first);

  VAzazuzoView other(harness.services, kViewMain);
  auto& otherWeb = static_cast<platform::test::TestWebView&>(other.webView());
  otherWeb.playPageLoad(harness.web().currentUrl());
  otherWeb.playCommand("zodEcho.echo/?b");
  // Both plugins are alive here, so different addresses mean two separate objects.
  ASSERT_NE(other.meZOdManager().plugin("zodEcho"), nullptr);
  EXPECT_NE(other.meZOdManager().plugin("zodEcho"), first);
}

TEST_F(CommandDispatchTest, ObjectsWithoutAPluginSaySoOncePerPage) {
  const std::string said =
      "console.error('corvane: zodNothing.echo is not available in this engine yet');";
  auto lines = harness.call("zodNothing", "echo", {"a"});
  EXPECT_EQ(lines, (std::vector<std::string>{said}));
  EXPECT_EQ(harness.view->meZOdManager().pluginCount(), 0u);
  EXPECT_EQ(harness.call("zodNothing", "echo", {"b"}).size(), 0u) << "said once per page";
  std::ifstream log(harness.home() / "tmp" / "log.txt");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("zodNothing.echo is not available"), std::string::npos);
  // The changed address makes this a new page. back() looks only at the last line, so script
  // evaluated by the load itself does not matter.
  harness.loadPage(harness.web().currentUrl() + "?next");
  EXPECT_EQ(harness.call("zodNothing", "echo", {"c"}).back(), said) << "a new page is told again";
}

TEST_F(CommandDispatchTest, MethodsAPluginLacksSaySoAndThePluginStays) {
  const std::string said =
      "console.error('corvane: zodEcho.noSuchMethod is not available in this engine yet');";
  std::vector<std::string> lines;

  lines = harness.call("zodEcho", "noSuchMethod", {"a"});
  EXPECT_EQ(lines, (std::vector<std::string>{said}));
  // The plugin made for the unknown method stays and serves later commands.
  EXPECT_EQ(harness.view->meZOdManager().pluginCount(), 1u);
  // The last callback number is the argument count, here 2 for "a" and "b".
  lines = harness.call("zodEcho", "echoCount", {"a", "b"});
  EXPECT_EQ(lines.back(), "if(zodEcho.cbCount!=null){zodEcho.cbCount(0,2,2);}");

  // Method names are case-sensitive.
  lines = harness.call("zodEcho", "Echo", {"a"});
  EXPECT_EQ(lines.back(),
            "console.error('corvane: zodEcho.Echo is not available in this engine yet');");
}

TEST_F(CommandDispatchTest, ArgumentCountFollowsTheQuery) {
  EXPECT_EQ(harness.call("zodEcho", "echoCount").back(),
            "if(zodEcho.cbCount!=null){zodEcho.cbCount(0,2,0);}");
  // A bare "?" carries one empty argument and counts 1, while the call above without arguments
  // counts 0.
  harness.web().requestNavigation("zod://zodEcho.echoCount/?", NavigationType::Other);
  EXPECT_EQ(harness.takeEvaluated().back(), "if(zodEcho.cbCount!=null){zodEcho.cbCount(0,2,1);}");
}

TEST_F(CommandDispatchTest, ANewPageCleansPluginsButKeepsThem) {
  harness.call("zodEcho", "echo", {"a"});
  auto* plugin = static_cast<EUExEcho*>(harness.view->meZOdManager().plugin("zodEcho"));
  ASSERT_NE(plugin, nullptr);
  // The load cleans the plugin but does not replace it, so the pointer taken before is still good
  // for reading cleanCount.
  harness.loadPage(harness.web().currentUrl() + "?other");
  EXPECT_EQ(plugin->cleanCount, 1);
  EXPECT_EQ(harness.view->meZOdManager().plugin("zodEcho"), plugin);
}

TEST_F(CommandDispatchTest, ErrorsArriveUnescapedThroughTheErrorCallback) {
  // The escapes are the UTF-8 bytes of 文件. The page gets the characters themselves, and only the
  // apostrophe is escaped, for the script string.
  auto lines = harness.call("zodEcho", "fail", {"1090702", "%E6%96%87%E4%BB%B6 isn't there"});
  EXPECT_EQ(lines.back(),
            "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1090702,'文件 isn\\'t there');}");
}

TEST(ErrorCodes, AreSevenDigitsByPluginMethodAndKind) {
  // A leading 1 is followed by two digits each for plugin, method and kind: 9, 7 and a missing
  // file give 1 09 07 02.
  EXPECT_EQ(errorCode(9, 7, ErrorKind::FileMissing), 1090702);
  EXPECT_EQ(errorCode(26, 1, ErrorKind::BadArgument), 1260101);
  EXPECT_EQ(errorKindDescription(ErrorKind::NotSupported), "设备不支持错误");
}

TEST(OperationIds, AreTheLeadingDigits) {
  EXPECT_EQ(opIdValue("42abc"), 42);
  EXPECT_EQ(opIdValue("abc"), 0);
  EXPECT_EQ(opIdValue(""), 0);
  // A value too large for a signed 32-bit number stops at 2147483647 instead of wrapping.
  EXPECT_EQ(opIdValue("99999999999999"), 0x7FFFFFFF);
}

}  // namespace
}  // namespace corvane
