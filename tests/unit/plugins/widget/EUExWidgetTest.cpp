/*
 * Drives the zodWidget script calls that start, switch and finish widgets, quit the application,
 * hand out push information and open outside addresses. A start is answered at once but stays
 * under way, marked by kBrwFlagStartingWidget, until the test plays the start page's load or
 * failure. A loaded widget's container goes on top, and finishWidget passes a result to the
 * opener's callback and brings the opener back. Work left for after a call runs in platform.loop,
 * so tests run it before they rely on a finished widget being gone.
 */
#include <gmock/gmock.h>

#include "support/ScriptStringDecoder.h"
#include "unit/plugins/widget/WidgetPluginFixture.h"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string startAnswer(int code) {
  return "if(zodWidget.cbStartWidget!=null){zodWidget.cbStartWidget(0,2," + std::to_string(code) +
         ");}";
}

// The value of the single-quoted text argument in `line` after `prefix`.
std::optional<std::string> quotedArgument(const std::string& line, const std::string& prefix) {
  const size_t from = line.find(prefix);
  // Searches from the end because an escaped quote in the value can be followed by the same
  // characters: \');} contains the closing mark.
  const size_t to = line.rfind("');}");
  // An empty value is accepted, as the end then equals the start of the value. Anything smaller
  // would make the unsigned length below wrap around.
  if (from == std::string::npos || to == std::string::npos || to < from + prefix.size()) {
    return std::nullopt;
  }
  // For if(onResult!=null){onResult('hi');} and the prefix {onResult(' the prefix starts at 18 and
  // has 11 characters, and the end is found at 31, so 31 - 18 - 11 = 2 characters are decoded.
  return decodeScriptString(
      std::string_view(line).substr(from + prefix.size(), to - from - prefix.size()));
}

class EUExWidgetTest : public WidgetPluginFixture {
 protected:
  void SetUp() override {
    start();
    web(rootView()).playPageLoad("file:///index.html");
    web(rootView()).clearEvaluated();
  }

  // Plays the start page of a widget being started; its container.
  VAzazuzoWindowContainer& loadStarted(const std::string& appId) {
    VAzazuzoWindowContainer* started = widgets().containerForAppId(appId);
    EXPECT_NE(started, nullptr);
    VAzazuzoView& page = *started->meRootBrwWnd->meBrwView;
    EXPECT_FALSE(web(page).requestedUrls().empty());
    // The start ends only with this load: it clears kBrwFlagStartingWidget and puts the new
    // container on top.
    web(page).playPageLoad(web(page).requestedUrls().back());
    return *started;
  }
  static VAzazuzoView& pageOf(VAzazuzoWindowContainer& container) {
    return *container.meRootBrwWnd->meBrwView;
  }
};

TEST_F(EUExWidgetTest, StartWidgetAnswersOnceByWhatItFinds) {
  installSubWidget("200");
  call(rootView(), "zodWidget", "startWidget", {""});
  call(rootView(), "zodWidget", "startWidget", {"404", "1", "cb", "x"});
  // The arguments are widget id, animation id, callback name, opener information and duration in
  // milliseconds; 300 becomes 0.3 seconds below.
  call(rootView(), "zodWidget", "startWidget", {"200", "5", "cb", "x", "300"});
  // While that start is under way every further call goes unanswered.
  call(rootView(), "zodWidget", "startWidget", {"200", "5", "cb", "x"});
  call(rootView(), "zodWidget", "startWidget", {""});
  // An empty id gives 1, an unknown id 2 and a start that goes ahead 0. The two later calls add no
  // line, not even the one with an empty id, which was answered 1 before.
  EXPECT_THAT(linesWith(rootView(), "cbStartWidget"),
              ElementsAre(startAnswer(1), startAnswer(2), startAnswer(0)));
  EXPECT_TRUE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));

  VAzazuzoWindowContainer& started = loadStarted("200");
  EXPECT_EQ(started.mStartAnimiId, 5);
  EXPECT_DOUBLE_EQ(started.mStartAnimiDuration, 0.3);
  EXPECT_EQ(started.meOpenerContainer, &rootContainer());
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));
  EXPECT_EQ(widgets().aboveWindowContainer(), &started);
  // The page that is covered and the page that comes up are both told, and that notice is the last
  // script each has received.
  EXPECT_EQ(web(rootView()).evaluated().back(), kStateBehind);
  EXPECT_EQ(web(pageOf(started)).evaluated().back(), kStateFront);
}

TEST_F(EUExWidgetTest, AStartPageThatFailsEndsTheStart) {
  installSubWidget("200");
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
  VAzazuzoView& page = *widgets().containerForAppId("200")->meRootBrwWnd->meBrwView;
  web(page).playLoadFailure(web(page).requestedUrls().back(), "missing");
  // The failure must clear the flag as well as drop the container, or later starts would go
  // unanswered.
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));
  EXPECT_EQ(widgets().containerForAppId("200"), nullptr);
  platform.loop.runPending();
  // The next start is answered and loads the widget anew.
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
  // Both answers are 0, also the one whose page failed later: the answer says that the start was
  // accepted, not that the page loaded.
  EXPECT_THAT(linesWith(rootView(), "cbStartWidget"), ElementsAre(startAnswer(0), startAnswer(0)));
  VAzazuzoWindowContainer& again = loadStarted("200");
  EXPECT_EQ(widgets().aboveWindowContainer(), &again);
}

TEST_F(EUExWidgetTest, OpenerInformationAndResultTextArriveExactly) {
  installSubWidget("200");
  // Quotes, backslash, line feed, non-ASCII text and a closing script tag are what could break a
  // script literal or be changed on the way.
  const std::string info = "it's \"quoted\" \\ line\nfeed 中文 </script>";
  // Holds a real line feed and also a backslash followed by n; the two must not be mixed up by
  // escaping.
  const std::string result = "back 'to' \"you\"\r\n\\n 结果 </script><script>";
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "onResult", info});
  VAzazuzoWindowContainer& started = loadStarted("200");
  VAzazuzoView& sub = pageOf(started);

  call(sub, "zodWidget", "getOpenerInfo");
  auto answers = linesWith(sub, "cbGetOpenerInfo(");
  ASSERT_EQ(answers.size(), 1u);
  // Compares the decoded value, so the test does not depend on which escape is used for which
  // character.
  EXPECT_EQ(quotedArgument(answers[0], "zodWidget.cbGetOpenerInfo(0,0,'"), info);

  web(rootView()).clearEvaluated();
  call(sub, "zodWidget", "finishWidget", {result});
  auto delivered = linesWith(rootView(), "onResult");
  ASSERT_EQ(delivered.size(), 1u);
  // The callback name given to startWidget is called as a plain function, not as a member of
  // zodWidget.
  EXPECT_TRUE(delivered[0].starts_with("if(onResult!=null){onResult('"));
  EXPECT_EQ(quotedArgument(delivered[0], "{onResult('"), result);
  EXPECT_EQ(web(rootView()).evaluated().back(), kStateFront);
  // The container can no longer be looked up as soon as the call returns, before the loop has run.
  EXPECT_EQ(widgets().containerForAppId("200"), nullptr);
  EXPECT_EQ(widgets().aboveWindowContainer(), &rootContainer());
  // The finished widget's pages end once the call has returned.
  platform.loop.runPending();
  EXPECT_EQ(ctrler->frontView(), &rootView());
}

TEST_F(EUExWidgetTest, FinishingWithAnEmptyTextCallsNoFunction) {
  installSubWidget("200");
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "onResult", ""});
  VAzazuzoWindowContainer& started = loadStarted("200");
  call(pageOf(started), "zodWidget", "getOpenerInfo");
  // Empty opener information is still information.
  EXPECT_THAT(
      linesWith(pageOf(started), "cbGetOpenerInfo("),
      ElementsAre("if(zodWidget.cbGetOpenerInfo!=null){zodWidget.cbGetOpenerInfo(0,0,'');}"));
  web(rootView()).clearEvaluated();
  call(pageOf(started), "zodWidget", "finishWidget", {""});
  // An empty result skips the callback, yet the widget still ends and its opener still comes to
  // the front.
  EXPECT_THAT(linesWith(rootView(), "onResult"), IsEmpty());
  EXPECT_EQ(web(rootView()).evaluated().back(), kStateFront);
  EXPECT_EQ(widgets().containerForAppId("200"), nullptr);
}

TEST_F(EUExWidgetTest, StartingARunningWidgetBringsItBackWithTheNewInformation) {
  installSubWidget("200");
  installSubWidget("300");
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", "first"});
  VAzazuzoWindowContainer& first = loadStarted("200");
  call(pageOf(first), "zodWidget", "finishWidget", {""});
  platform.loop.runPending();
  // Started again after it ended: a new container.
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", "again"});
  VAzazuzoWindowContainer& second = loadStarted("200");
  web(rootView()).clearEvaluated();

  // In development mode a sub widget may start another one; going back to
  // the first one then needs no page load.
  BUtility::setQuorelDevMode("YES");
  call(pageOf(second), "zodWidget", "startWidget", {"300", "0", "cb", "x"});
  VAzazuzoWindowContainer& third = loadStarted("300");
  // Counted before the switch, so that a reload of the page would show up as a larger number.
  const size_t requestsBefore = web(pageOf(second)).requestedUrls().size();
  call(pageOf(third), "zodWidget", "startWidget", {"200", "5", "cb2", "newer"});
  // Development mode is set by a static call, not on the fixture, so it is switched off again
  // right after the call that needs it.
  BUtility::setQuorelDevMode("NO");
  EXPECT_THAT(linesWith(pageOf(third), "cbStartWidget"), ElementsAre(startAnswer(0)));
  EXPECT_EQ(web(pageOf(second)).requestedUrls().size(), requestsBefore);
  EXPECT_EQ(widgets().aboveWindowContainer(), &second);
  // No page load follows that could clear the flag, so it must be clear as soon as the call
  // returns.
  EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));
  // The latest caller becomes the opener: 200 was opened by the main widget and now belongs to
  // 300.
  EXPECT_EQ(second.meOpenerContainer, &third);
  EXPECT_EQ(second.mStartAnimiId, 5);
  // Picks the state lines only, since this page also receives the start answer and the order of
  // the two does not matter here.
  EXPECT_EQ(linesWith(pageOf(third), "onStateChange").back(), kStateBehind);
  EXPECT_EQ(web(pageOf(second)).evaluated().back(), kStateFront);
  call(pageOf(second), "zodWidget", "getOpenerInfo");
  EXPECT_EQ(linesWith(pageOf(second), "cbGetOpenerInfo(").back(),
            "if(zodWidget.cbGetOpenerInfo!=null){zodWidget.cbGetOpenerInfo(0,0,'newer');}");

  // A widget that starts itself again keeps its opener.
  BUtility::setQuorelDevMode("YES");
  call(pageOf(second), "zodWidget", "startWidget", {"200", "0", "cb3", "self"});
  BUtility::setQuorelDevMode("NO");
  // Taking the caller as opener would make the widget its own opener. The callback name is
  // replaced all the same.
  EXPECT_EQ(second.meOpenerContainer, &third);
  EXPECT_EQ(second.mOpenerForRet, "cb3");
}

TEST_F(EUExWidgetTest, ASubWidgetStartsOnlyItsOwnPluginWidgets) {
  installSubWidget("200");
  installSubWidget("300");
  // A plug-in widget lives in the plugin folder inside the widget that owns it, here 200.
  writeConfig(documents() / "widgets" / "200" / "plugin" / "p1", "p1");
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
  VAzazuzoWindowContainer& sub = loadStarted("200");

  // 300 is installed, but without development mode a sub widget gets the same 2 for it as for an
  // unknown id.
  call(pageOf(sub), "zodWidget", "startWidget", {"300", "0", "cb", ""});
  call(pageOf(sub), "zodWidget", "startWidget", {"p1", "0", "cb", "to plug-in"});
  EXPECT_THAT(linesWith(pageOf(sub), "cbStartWidget"), ElementsAre(startAnswer(2), startAnswer(0)));
  VAzazuzoWindowContainer& plugin = loadStarted("p1");
  EXPECT_EQ(plugin.mwWgt->wgtType, kWgtTypePlugin);
  EXPECT_EQ(widgets().aboveWindowContainer(), &plugin);

  // The plug-in's opener is finished first; the plug-in's result then goes
  // nowhere rather than to a container that is gone.
  call(pageOf(sub), "zodWidget", "finishWidget", {""});
  // Lets the opener's container really go before the plug-in tries to return a result to it.
  platform.loop.runPending();
  call(pageOf(plugin), "zodWidget", "finishWidget", {"late"});
  platform.loop.runPending();
  // With its opener gone, the plug-in gives way to the main widget.
  EXPECT_EQ(widgets().aboveWindowContainer(), &rootContainer());
}

TEST_F(EUExWidgetTest, TheMainWidgetAsksBeforeItQuits) {
  // For the main widget this call ends nothing by itself; it opens the question, and the result
  // text is not used in it.
  call(rootView(), "zodWidget", "finishWidget", {"bye"});
  ASSERT_TRUE(platform.alertBox.current);
  EXPECT_EQ(platform.alertBox.current->title, "Quit the application");
  EXPECT_EQ(platform.alertBox.current->message, "Do you really want to quit?");
  EXPECT_THAT(platform.alertBox.current->buttons, ElementsAre("Quit", "Cancel"));
  // Choices follow the order of the buttons: 1 is Cancel, 0 is Quit.
  platform.alertBox.choose(1);
  EXPECT_EQ(terminations, 0);
  EXPECT_EQ(widgets().aboveWindowContainer(), &rootContainer());

  // exit on zodCorvane leads to a question as well, and only the chosen button terminates.
  call(rootView(), "zodCorvane", "exit");
  ASSERT_TRUE(platform.alertBox.current);
  platform.alertBox.choose(0);
  EXPECT_EQ(terminations, 1);
}

TEST_F(EUExWidgetTest, PushInformationIsHandedOutOnce) {
  platform.settingsStore.set("pushData", R"({"id":1,"text":"it's"})");
  call(rootView(), "zodWidget", "getPushInfo");
  // The first call used up the stored data, so this one gets the text (null) in quotes, not a
  // script null.
  call(rootView(), "zodWidget", "getPushInfo");
  EXPECT_THAT(
      linesWith(rootView(), "cbGetPushInfo("),
      ElementsAre(
          R"(if(zodWidget.cbGetPushInfo!=null){zodWidget.cbGetPushInfo(0,0,'{\"id\":1,\"text\":\"it\'s\"}');})",
          "if(zodWidget.cbGetPushInfo!=null){zodWidget.cbGetPushInfo(0,0,'(null)');}"));

  call(rootView(), "zodWidget", "setPushNotifyCallBack", {"onPush"});
  web(rootView()).clearEvaluated();
  rootContainer().pushNotify();
  // The registered name is called without arguments and without the != null guard that the other
  // callbacks have.
  EXPECT_THAT(web(rootView()).evaluated(), ElementsAre("onPush();"));
}

TEST_F(EUExWidgetTest, LoadAppHandsAddressesToTheSystem) {
  // A first argument that is not empty decides alone: if it is refused, the web address in the
  // third is not tried. The third counts only when the first is empty, and there http and https
  // pass while ftp and file do not.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> opened;
    bool error;
  };
  // The scheme is matched without regard to case, but the address is handed on as written, as
  // MailTo: shows. A scheme with nothing after it, such as tel:, is refused.
  const Case cases[] = {
      {{"", "", "http://store.example/app"}, {"http://store.example/app"}, false},
      {{"", "", "ftp://store.example/app"}, {}, true},
      {{"", "", ""}, {}, true},
      {{"", "", "https://store.example/app"}, {"https://store.example/app"}, false},
      {{"", "", "file:///etc/passwd"}, {}, true},
      {{"tel:10086", "", ""}, {"tel:10086"}, false},
      {{"MailTo:a@example.com", "", ""}, {"MailTo:a@example.com"}, false},
      {{"https://example.com/app", "", ""}, {"https://example.com/app"}, false},
      // Addresses that would have the system open files or run programs.
      {{"file:///etc/passwd", "", "http://store.example/app"}, {}, true},
      {{"FILE:///etc/passwd", "", ""}, {}, true},
      {{"/etc/passwd", "", ""}, {}, true},
      {{"other://open?x=1", "", "http://store.example/app"}, {}, true},
      {{"javascript:alert(1)", "", ""}, {}, true},
      {{"tel:", "", ""}, {}, true},
  };
  for (const Case& c : cases) {
    platform.openedExternally.clear();
    web(rootView()).clearEvaluated();
    call(rootView(), "zodWidget", "loadApp", c.args);
    EXPECT_EQ(platform.openedExternally, c.opened) << c.args[0] << c.args[2];
    // The error arrives through zodCorvane.cbError although the call was made on zodWidget.
    EXPECT_EQ(linesWith(rootView(), "zodCorvane.cbError(0,1220501,'参数错误')").size(),
              c.error ? 1u : 0u);
    // A refused address is explained once in the page's console.
    EXPECT_EQ(linesWith(rootView(), "console.warn('corvane: zodWidget.loadApp: ").size(),
              c.error ? 1u : 0u);
  }
  // A system with no handler for the address: no error, but the console
  // says so.
  platform.externalUriFailure = "no handler";
  web(rootView()).clearEvaluated();
  call(rootView(), "zodWidget", "loadApp", {"sms:10086"});
  // The system's refusal is reported through the loop, so the console line is there only after
  // this.
  platform.loop.runPending();
  EXPECT_THAT(linesWith(rootView(), "cbError"), IsEmpty());
  EXPECT_THAT(linesWith(rootView(), "console.warn("),
              ElementsAre("console.warn('corvane: zodWidget.loadApp: no application on this system "
                          "opens sms:10086');"));
}

}  // namespace
}  // namespace corvane::testing
