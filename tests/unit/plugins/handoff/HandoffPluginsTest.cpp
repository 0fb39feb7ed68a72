/*
 * Drives the phone, text message and e-mail plugins through the harness and checks what they hand
 * to the platform, what they ask the user first and which script lines go back to the page. The
 * fixture's call stamps a user input unless told not to, runs the plugin method and then the loop,
 * and returns immediate and deferred lines together. The harness's platform records opened
 * addresses, composed mails and the current alert, and a test answers that alert with choose.
 * These records last for a whole test, so tests that go through several cases clear them in
 * between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/LocalTime.h"
#include "plugins/call/EUExCall.h"
#include "plugins/email/EUExEmail.h"
#include "plugins/handoff/SystemHandoff.h"
#include "plugins/sms/EUExSMS.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using Strings = std::vector<std::string>;

// Tests compare this line whole, so the check for the page's handler, the code and the message
// text must all stay as they are.
const std::string kNotSupported =
    "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1180108,'设备不支持错误');}";

class HandoffPluginsTest : public ::testing::Test {
 protected:
  // Plugins are registered under their class names, while the tests call them by the page's object
  // names such as zodCall.
  HandoffPluginsTest() {
    harness.registerPlugin<EUExCall>("EUExCall");
    harness.registerPlugin<EUExSMS>("EUExSMS");
    harness.registerPlugin<EUExEmail>("EUExEmail");
  }

  // Lines a command evaluated, and those of
  // the answers that followed on the loop. Unless a test says otherwise the
  // user has just tapped the page, as when a page's button starts these.
  Strings call(const std::string& object, const std::string& method, const Strings& args) {
    if (userJustActed) {
      // The stamp comes from the loop's own clock, the one that advance moves, so the input has an
      // age of 0 when the plugin looks at it.
      harness.web().userInputAtMs = harness.platform.loop.nowMs();
    }
    Strings lines = harness.call(object, method, args);
    // Answers posted to the loop are evaluated only when it runs, so they are collected after this
    // and follow the immediate lines in the result.
    harness.platform.loop.runPending();
    for (const std::string& line : harness.takeEvaluated()) {
      lines.push_back(line);
    }
    return lines;
  }

  // Returns a reference so that a test can also clear the record between cases.
  Strings& opened() { return harness.platform.openedExternally; }

  PluginHarness harness;
  // A test that sets userInputAtMs itself must turn this off, or call overwrites its value.
  bool userJustActed = true;
};

// The method "call" asks even though the fixture has just stamped an input, and with a title and
// buttons of its own. That sets it apart from "dial", which goes straight through after such an
// input.
TEST_F(HandoffPluginsTest, CallAsksFirstAndCallsOnlyOnYes) {
  auto& alerts = harness.platform.alertBox;
  EXPECT_TRUE(call("zodCall", "call", {"10086"}).empty());
  ASSERT_TRUE(alerts.current.has_value());
  EXPECT_EQ(alerts.current->title, "Phone call");
  EXPECT_EQ(alerts.current->message,
            "The application wants to make a phone call. Dial the number?");
  EXPECT_EQ(alerts.current->buttons, (Strings{"Cancel", "Dial"}));
  EXPECT_TRUE(opened().empty()) << "nothing before the answer";
  // The choice is an index into the buttons, so 0 is "Cancel" and 1 is "Dial".
  alerts.choose(0);
  EXPECT_TRUE(opened().empty());

  call("zodCall", "call", {"10086"});
  alerts.choose(1);
  EXPECT_EQ(opened(), Strings{"tel://10086"});
}

TEST_F(HandoffPluginsTest, AnswerAfterThePluginIsGoneCallsNobody) {
  call("zodCall", "call", {"10086"});
  // The view goes while the question is still open, so the answer arrives with no plugin left to
  // act on it.
  harness.view.reset();
  harness.platform.alertBox.choose(1);
  EXPECT_TRUE(opened().empty());
}

// No system prompt stands between a page and a call, a message or a mail on
// a desktop: without a user's input in the page within the last second, the
// engine asks first, and only "OK" hands over.
TEST_F(HandoffPluginsTest, HandOffsWithoutARecentInputAskFirst) {
  userJustActed = false;
  auto& alerts = harness.platform.alertBox;
  struct Case {
    std::string object;
    std::string method;
    Strings args;
    std::string question;
    std::string uri;
  };
  const std::vector<Case> cases = {
      {"zodCall",
       "dial",
       {"10086"},
       "The application wants to make a phone call. Dial the number?",
       "tel://10086"},
      {"zodCall",
       "facetime",
       {"a@b.c"},
       "The application wants to make a phone call. Dial the number?",
       "facetime://a@b.c"},
      {"zodSMS",
       "open",
       {"10086", "hi"},
       "The application wants to send a text message. Send it?",
       "sms:10086?body=hi"},
      {"zodSMS",
       "send",
       {"10086", "hi"},
       "The application wants to send a text message. Send it?",
       "sms:10086?body=hi"},
      {"zodEmail",
       "open",
       {"a@b.com", "s", "", ""},
       "The application wants to send an e-mail. Send it?",
       "mailto:a@b.com?subject=s"},
  };
  // Never touched, and touched a little over a second ago.
  for (const std::optional<std::int64_t> lastInput :
       {std::optional<std::int64_t>(), std::optional<std::int64_t>(-1001)}) {
    // Each case is played twice, once answered with Cancel and once with OK.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.object + "." + c.method);
      // An offset of -1001 puts the input one millisecond beyond a second ago, and no value at all
      // stands for a page never touched.
      harness.web().userInputAtMs =
          lastInput ? std::optional(harness.platform.loop.nowMs() + *lastInput) : std::nullopt;
      // Without clearing both records, the address or alert of the previous case could satisfy the
      // checks of this one.
      opened().clear();
      alerts.current.reset();
      EXPECT_TRUE(call(c.object, c.method, c.args).empty());
      ASSERT_TRUE(alerts.current.has_value());
      EXPECT_EQ(alerts.current->title, "Please confirm");
      EXPECT_EQ(alerts.current->message, c.question);
      EXPECT_EQ(alerts.current->buttons, (Strings{"Cancel", "OK"}));
      EXPECT_TRUE(opened().empty()) << "nothing before the answer";
      alerts.choose(0);
      // The answer's effect may itself be posted to the loop, so the loop runs before the record
      // is checked.
      harness.platform.loop.runPending();
      EXPECT_TRUE(opened().empty()) << "nothing after 取消";

      // A refusal is not remembered. The input is as old as before, so the same call asks once
      // more, and OK hands over exactly one address.
      call(c.object, c.method, c.args);
      alerts.choose(1);
      harness.platform.loop.runPending();
      EXPECT_EQ(opened(), Strings{c.uri});
    }
  }
}

// An input a second ago still counts; the question comes only after that.
TEST_F(HandoffPluginsTest, AnInputWithinASecondHandsOverWithoutAsking) {
  userJustActed = false;
  harness.web().userInputAtMs = harness.platform.loop.nowMs();
  // The clock moves by exactly the limit, which still counts as recent. One more millisecond below
  // tips the next call into asking.
  harness.platform.loop.advance(std::chrono::milliseconds(handoff::kRecentInputMs));
  call("zodCall", "dial", {"10086"});
  EXPECT_FALSE(harness.platform.alertBox.current.has_value());
  EXPECT_EQ(opened(), Strings{"tel://10086"});
  harness.platform.loop.advance(std::chrono::milliseconds(1));
  // A different number is dialled, so a call that slipped through would show up as a second
  // address.
  call("zodCall", "dial", {"10087"});
  EXPECT_TRUE(harness.platform.alertBox.current.has_value());
  EXPECT_EQ(opened(), Strings{"tel://10086"});
}

TEST_F(HandoffPluginsTest, DialAndFacetimeHandOverAfterARecentInput) {
  call("zodCall", "dial", {"10086"});
  EXPECT_FALSE(harness.platform.alertBox.current.has_value());
  // Characters that would end the number's part of the address are escaped.
  call("zodCall", "dial", {"+86 10 #1?x"});
  call("zodCall", "facetime", {"someone@example.com"});
  // The space, "#" and "?" become %20, %23 and %3F, while "+" stays, as does the "@" of the
  // facetime address.
  EXPECT_EQ(opened(), (Strings{"tel://10086", "tel://+86%2010%20%231%3Fx",
                               "facetime://someone@example.com"}));
}

TEST_F(HandoffPluginsTest, CallsWithoutHandlerReportNothingToThePage) {
  // Makes each opening of an address fail. The phone plugin keeps this to itself, whereas the
  // message plugin answers the same failure with kNotSupported.
  harness.platform.externalUriFailure = "no handler for tel";
  EXPECT_TRUE(call("zodCall", "dial", {"10086"}).empty());
  EXPECT_TRUE(call("zodCall", "facetime", {"x"}).empty());
}

TEST_F(HandoffPluginsTest, MessageCarriesNumberAndDecodedText) {
  struct Case {
    Strings args;
    std::string uri;
  };
  // The text arrives unescaped from the bridge and is freed of percent
  // escapes once more: "%41" reads as "A".
  const std::vector<Case> cases = {
      {{"10086", "hi there & %41"}, "sms:10086?body=hi%20there%20%26%20A"},
      {{"", "中"}, "sms:?body=%E4%B8%AD"},
      {{"10086", ""}, "sms:10086"},
      {{"10086"}, "sms:10086"},
  };
  // The first text is decoded to "hi there & A" and then encoded for the address, giving %26 for
  // "&". An empty or absent text leaves out the body parameter altogether.
  for (const Case& c : cases) {
    opened().clear();
    EXPECT_TRUE(call("zodSMS", "open", c.args).empty());
    EXPECT_EQ(opened(), Strings{c.uri});
  }
  opened().clear();
  call("zodSMS", "send", {"10086", "same"});
  EXPECT_EQ(opened(), Strings{"sms:10086?body=same"});
}

TEST_F(HandoffPluginsTest, MessageOnDevicesThatCannotComposeOne) {
  harness.platform.profile.model = "iPod touch";
  EXPECT_EQ(call("zodSMS", "open", {"10086", "hi"}), Strings{kNotSupported});
  EXPECT_TRUE(opened().empty());

  // Before system 4: the number alone.
  harness.platform.profile.model = "iPhone";
  harness.platform.profile.systemVersion = "3.1.3";
  // The text "hi" is dropped without an error line, and the address takes the form with two
  // slashes.
  EXPECT_TRUE(call("zodSMS", "open", {"10086", "hi"}).empty());
  EXPECT_EQ(opened(), Strings{"sms://10086"});
}

TEST_F(HandoffPluginsTest, MessageWithoutHandlerIsNotSupported) {
  harness.platform.externalUriFailure = "no handler for sms";
  EXPECT_EQ(call("zodSMS", "open", {"10086", "hi"}), Strings{kNotSupported});

  // The failure of an earlier page's message is not reported to the next.
  harness.call("zodSMS", "open", {"10086", "hi"});
  // The message was started through harness.call, which leaves the loop alone, so its failure is
  // still waiting when the new page loads.
  harness.loadPage("file://" + (harness.bundle() / "widget" / "next.html").string());
  // Discards what loading the page evaluated, so the final check sees only what the loop delivers
  // afterwards.
  harness.takeEvaluated();
  harness.platform.loop.runPending();
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(HandoffPluginsTest, MailWithoutAttachmentIsAMailtoAddress) {
  const std::string date = base::localTimeNow("%Y/%m/%d");  // yyyy/MM/dd, "/" escaped below
  // The pieces skip the slashes at positions 4 and 7 and put %2F in their place, as the address
  // must carry them.
  const std::string escapedDate =
      date.substr(0, 4) + "%2F" + date.substr(5, 2) + "%2F" + date.substr(8, 2);
  call("zodEmail", "open", {"a@b.com", "Sub%20ject & more", "hello", ""});
  call("zodEmail", "open", {"a@b.com", "", "", ""});
  call("zodEmail", "open", {"", "only subject"});
  // The subject is decoded before it is encoded, so its %20 does not turn into %2520. A body gets
  // a date line and CR LF in front, and without a body there is no date either.
  EXPECT_EQ(opened(), (Strings{"mailto:a@b.com?subject=Sub%20ject%20%26%20more&body=Date%3A" +
                                   escapedDate + "%0D%0Ahello",
                               "mailto:a@b.com", "mailto:?subject=only%20subject"}));
  EXPECT_TRUE(harness.platform.composedMails.empty());
}

TEST_F(HandoffPluginsTest, MailWithAttachmentGoesToTheComposer) {
  const auto file = harness.documents() / "report.txt";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // plugin looks at the file.
  std::ofstream(file) << "numbers";
  call("zodEmail", "open", {"a@b.com", "Report", "see file", file.string()});
  ASSERT_EQ(harness.platform.composedMails.size(), 1u);
  const auto& mail = harness.platform.composedMails[0];
  EXPECT_EQ(mail.to, "a@b.com");
  EXPECT_EQ(mail.subject, "Report");
  EXPECT_EQ(mail.body, "Date:" + base::localTimeNow("%Y/%m/%d") + "\r\nsee file");
  // The composer gets the resolved path, which can differ from the one passed in if a folder on
  // the way is a symbolic link.
  EXPECT_EQ(std::filesystem::path(mail.attachmentPath), std::filesystem::canonical(file));
  EXPECT_TRUE(opened().empty());
}

TEST_F(HandoffPluginsTest, MailWithoutAUsableAttachmentGoesWithoutIt) {
  const auto empty = harness.documents() / "empty.txt";
  std::ofstream(empty) << "";
  // A missing file, an empty one, one outside the application's folders and a folder are each left
  // out, and the mail still goes as an address.
  for (const std::string& path : {(harness.documents() / "missing.txt").string(), empty.string(),
                                  std::string("/etc/passwd"), harness.documents().string()}) {
    opened().clear();
    call("zodEmail", "open", {"a@b.com", "s", "", path});
    EXPECT_EQ(opened(), Strings{"mailto:a@b.com?subject=s"}) << path;
  }
  EXPECT_TRUE(harness.platform.composedMails.empty());
}

}  // namespace
}  // namespace corvane
