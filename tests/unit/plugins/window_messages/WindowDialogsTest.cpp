/*
 * Checks the dialogs a page can open through zodWindow: alert, confirm, prompt and action sheet.
 * Each test sends a plugin call through the harness, looks at the dialog that the test platform
 * holds as current, chooses a button and compares the script line evaluated in the page. The later
 * tests cover what happens when dialogs meet: replacement within one page, waiting behind another
 * dialog or the engine's question to quit, and removal when the page, view or window goes. A
 * dialog's answer belongs to the page that asked, so several tests check that nothing at all is
 * evaluated.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "browser/ExitConfirmation.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoWindow.h"
#include "plugins/window/EUExWindow.h"
#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using platform::test::TestAlerts;
using testing::PluginHarness;

// What stands between these two pieces is the body of a quoted script string that holds JSON.
// promptAnswer cuts it out by their lengths, so both must match the evaluated line exactly.
const std::string kPromptStart = "if(zodWindow.cbPrompt!=null){zodWindow.cbPrompt(0,1,'";
const std::string kPromptEnd = "');}";

// Confirm and action sheet answer a bare number with 2 as the second argument, where the prompt
// passes 1 and a quoted string. Button 1 of a confirm gives zodWindow.cbConfirm(0,2,1) behind the
// null check.
std::string integerAnswer(const std::string& callback, int index) {
  return "if(" + callback + "!=null){" + callback + "(0,2," + std::to_string(index) + ");}";
}

// The JSON object a prompt's answer line carries, read as the page would.
std::optional<nlohmann::json> promptAnswer(const std::vector<std::string>& lines) {
  // Requiring exactly one line also catches a prompt that answers twice. The checks of both ends
  // come before the substr below, whose length would wrap around on a line shorter than the two
  // pieces.
  if (lines.size() != 1 || !lines[0].starts_with(kPromptStart) || !lines[0].ends_with(kPromptEnd)) {
    return std::nullopt;
  }
  const auto text = testing::decodeScriptString(lines[0].substr(
      kPromptStart.size(), lines[0].size() - kPromptStart.size() - kPromptEnd.size()));
  if (!text) {
    return std::nullopt;
  }
  // With exceptions turned off, malformed JSON yields a discarded value instead of a throw. That
  // value is not an object, so the caller's is_object check reports it.
  return nlohmann::json::parse(*text, nullptr, false);
}

class WindowDialogsTest : public ::testing::Test {
 protected:
  WindowDialogsTest() { harness.registerPlugin<EUExWindow>("EUExWindow"); }

  TestAlerts& alerts() { return harness.platform.alertBox; }

  PluginHarness harness;
};

TEST_F(WindowDialogsTest, ConfirmAnswersTheIndexOfTheChosenButton) {
  // All three rounds use the same page, so each choice must also clear the way for the next
  // confirm.
  for (int chosen : {0, 1, 2}) {
    harness.call("zodWindow", "confirm", {"T", "M", "OK,Cancel,Later"});
    ASSERT_TRUE(alerts().current);
    EXPECT_EQ(alerts().current->title, "T");
    EXPECT_EQ(alerts().current->message, "M");
    EXPECT_EQ(alerts().current->buttons, (std::vector<std::string>{"OK", "Cancel", "Later"}));
    alerts().choose(static_cast<size_t>(chosen));
    EXPECT_EQ(harness.takeEvaluated(),
              std::vector<std::string>{integerAnswer("zodWindow.cbConfirm", chosen)});
  }
}

TEST_F(WindowDialogsTest, AnAlertShowsItsOneButtonAndAnswersNothing) {
  harness.call("zodWindow", "alert", {"Title", "Message", "好"});
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->buttons, std::vector<std::string>{"好"});
  // Even the press of the button leaves the page without a callback.
  alerts().choose(0);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(WindowDialogsTest, PromptAnswersTheButtonAndTheTypedTextAsJson) {
  struct Case {
    std::string typed;
    std::string value;
  };
  // Empty input is answered as the four-letter string "null", not as a JSON null. The third case
  // needs escaping twice, once for JSON and once for the script string around it: its quotes,
  // backslash and line break must come back unchanged. The last one does the same for text outside
  // ASCII and for a closing script tag.
  const std::vector<Case> cases = {
      {"hello", "hello"},
      {"", "null"},
      {"it's \"quoted\" \\ and\nbroken", "it's \"quoted\" \\ and\nbroken"},
      {"中文 </script>", "中文 </script>"},
  };
  for (const Case& c : cases) {
    harness.call("zodWindow", "prompt", {"T", "M", "your name", "OK,Cancel"});
    ASSERT_TRUE(alerts().current);
    EXPECT_EQ(alerts().current->kind, TestAlerts::Kind::Prompt);
    EXPECT_EQ(alerts().current->placeholder, "your name");
    alerts().choose(1, c.typed);
    const auto answer = promptAnswer(harness.takeEvaluated());
    ASSERT_TRUE(answer && answer->is_object()) << c.typed;
    EXPECT_EQ(answer->at("num"), 1);
    EXPECT_EQ(answer->at("value"), c.value);
  }
}

// The cancel button follows the other buttons, so it answers their count.
TEST_F(WindowDialogsTest, ActionSheetAnswersTheIndexOfItsEntryOrOfCancel) {
  // 0 and 2 are the first and last of the three entries, and 3 is the cancel button.
  for (int chosen : {0, 2, 3}) {
    harness.call("zodWindow", "actionSheet", {"Share", "Cancel", "Mail,SMS,Copy"});
    ASSERT_TRUE(alerts().current);
    EXPECT_EQ(alerts().current->kind, TestAlerts::Kind::ActionSheet);
    EXPECT_EQ(alerts().current->title, "Share");
    EXPECT_EQ(alerts().current->cancel, "Cancel");
    EXPECT_EQ(alerts().current->buttons, (std::vector<std::string>{"Mail", "SMS", "Copy"}));
    alerts().choose(static_cast<size_t>(chosen));
    EXPECT_EQ(harness.takeEvaluated(),
              std::vector<std::string>{integerAnswer("zodWindow.cbActionSheet", chosen)});
  }
}

TEST_F(WindowDialogsTest, ActionSheetWithoutEntriesOrMoreThanFiveShowsNothing) {
  // The empty list and six titles lie just outside the accepted range of one to five. The call
  // with five afterwards shows that the upper limit is inclusive.
  for (const std::string& titles : {std::string(), std::string("1,2,3,4,5,6")}) {
    harness.call("zodWindow", "actionSheet", {"T", "Cancel", titles});
    EXPECT_FALSE(alerts().current) << titles;
  }
  harness.call("zodWindow", "actionSheet", {"T", "Cancel", "1,2,3,4,5"});
  EXPECT_TRUE(alerts().current);
}

// A dialog left on screen when its page goes must not answer the next page
// in the same view.
TEST_F(WindowDialogsTest, ANewPageTakesAwayTheDialogsOfTheOldOne) {
  harness.call("zodWindow", "confirm", {"T", "M", "OK,Cancel"});
  harness.loadPage("file:///next.html");
  // The dialog is gone without any choice having been made, so there is no button left that could
  // answer into the new page.
  EXPECT_FALSE(alerts().current);

  harness.call("zodWindow", "actionSheet", {"T", "Cancel", "A"});
  harness.loadPage("file:///third.html");
  EXPECT_FALSE(alerts().current);
}

// One dialog per page: a second replaces the first, whose answer never comes.
TEST_F(WindowDialogsTest, ASecondDialogReplacesTheFirst) {
  harness.call("zodWindow", "confirm", {"First", "M", "OK"});
  harness.call("zodWindow", "prompt", {"Second", "M", "", "OK"});
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->title, "Second");
  alerts().choose(0, "x");
  const auto lines = harness.takeEvaluated();
  // One line in total, and it is the prompt's: the replaced confirm has not answered on its own,
  // not even with a cancel.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(kPromptStart));
}

// A page's dialog and its action sheet are its own two: the sheet waits
// until the confirmation is answered, and both answer.
TEST_F(WindowDialogsTest, AConfirmAndAnActionSheetOfOnePageBothAnswer) {
  harness.call("zodWindow", "confirm", {"Sure?", "M", "OK,Cancel"});
  harness.call("zodWindow", "actionSheet", {"Share", "Cancel", "Mail,SMS"});
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->title, "Sure?");
  // Answering the confirm is what brings the sheet up, so the order of the two choices matters
  // here.
  alerts().choose(1);
  EXPECT_EQ(harness.takeEvaluated(),
            std::vector<std::string>{integerAnswer("zodWindow.cbConfirm", 1)});
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->kind, TestAlerts::Kind::ActionSheet);
  // With two entries, at 0 and 1, index 2 is the cancel button.
  alerts().choose(2);
  EXPECT_EQ(harness.takeEvaluated(),
            std::vector<std::string>{integerAnswer("zodWindow.cbActionSheet", 2)});
}

// The engine's own question to quit waits behind the page's confirmation,
// which still answers; quitting follows only from the engine's question.
TEST_F(WindowDialogsTest, TheExitQuestionWaitsForTheOpenConfirmation) {
  int quits = 0;
  harness.call("zodWindow", "confirm", {"Sure?", "M", "OK,Cancel"});
  // The callback counts how often quitting was granted. It has to stay at 0 after the page's own
  // dialog is answered, although that choice is made while the exit question is pending.
  askToQuitApplication(harness.platform, [&quits] { ++quits; });
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->title, "Sure?");
  alerts().choose(0);
  EXPECT_EQ(harness.takeEvaluated(),
            std::vector<std::string>{integerAnswer("zodWindow.cbConfirm", 0)});
  EXPECT_EQ(quits, 0);
  ASSERT_TRUE(alerts().current);
  EXPECT_EQ(alerts().current->title, VAzazuzoToolBar::kExitTitle);
  alerts().choose(VAzazuzoToolBar::kExitButtonIndex);
  EXPECT_EQ(quits, 1);
}

// A page whose dialog waits behind another's and then goes never sees it.
TEST_F(WindowDialogsTest, AWaitingDialogGoesWithItsPage) {
  // Here the engine's question is on screen first and the page's confirm waits behind it. Its
  // callback is empty because only the fate of the waiting dialog matters.
  askToQuitApplication(harness.platform, [] {});
  harness.call("zodWindow", "confirm", {"Sure?", "M", "OK,Cancel"});
  harness.loadPage("file:///next.html");
  // Drops whatever the page load evaluated, so that the last check sees only what follows the
  // choice.
  harness.takeEvaluated();
  // This answers the exit question. If the old page's confirm were still waiting, it would come up
  // now.
  alerts().choose(1);
  EXPECT_FALSE(alerts().current);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(WindowDialogsTest, AViewThatGoesTakesItsDialogWithIt) {
  harness.call("zodWindow", "confirm", {"T", "M", "OK,Cancel"});
  // Destroying the view must take down the dialog too, as its answer would have no page to go to.
  harness.view.reset();
  EXPECT_FALSE(alerts().current);
}

// A window on its way out answers no more questions: nothing is shown.
TEST_F(WindowDialogsTest, AClosingWindowShowsNoDialogs) {
  VAzazuzoWindow window{*harness.services.viewHost, {0, 0, 320, 460}, nullptr, nullptr, "root"};
  harness.view->meBrwWnd = &window;
  // The flag is set by hand, so the window stays alive while all three kinds of dialog are
  // refused. Clearing it further down lets the same confirm through, which shows that nothing else
  // held the dialogs back.
  window.mFlag |= kWndFlagClosing;
  harness.call("zodWindow", "alert", {"T", "M", "OK"});
  harness.call("zodWindow", "confirm", {"T", "M", "OK,Cancel"});
  harness.call("zodWindow", "prompt", {"T", "M", "", "OK"});
  EXPECT_FALSE(alerts().current);
  window.mFlag &= ~kWndFlagClosing;
  harness.call("zodWindow", "confirm", {"T", "M", "OK,Cancel"});
  EXPECT_TRUE(alerts().current);
  // The window is local to this test and dies before the fixture's harness, so the view must not
  // keep pointing to it.
  harness.view->meBrwWnd = nullptr;
}

}  // namespace
}  // namespace corvane
