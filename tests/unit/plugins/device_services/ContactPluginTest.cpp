/*
 * Tests the contact plugin on a vCard file in the harness's home, with the user's part played
 * through the harness's alert and picker boxes. A change, or a first search, raises an alert and
 * answers nothing yet; choose() then presses a button, 0 to cancel and 1 to confirm, and answers()
 * collects the callback lines that follow. Console warnings are sorted out into their own list, so
 * tests can compare the callbacks exactly. Read permission outlives the plugin object, which is
 * why the fixture clears it on both sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "platform/VCard.h"
#include "platform/VCardAddressBook.h"
#include "plugins/contact/EUExContact.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using Strings = std::vector<std::string>;

// In these tests the value is 0 when the change was made and 1 when it was not, for instance
// because nobody has the name.
std::string intAnswer(const std::string& name, int value) {
  return "if(zodContact." + name + "!=null){zodContact." + name + "(0,2," + std::to_string(value) +
         ");}";
}

// The answer line of a JSON text, its quotes escaped for the script string.
std::string jsonAnswer(const std::string& name, const std::string& json) {
  // Escaping the double quotes is enough for the texts used here, which hold no apostrophe,
  // backslash or line break.
  std::string escaped;
  for (char c : json) {
    escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
  }
  return "if(zodContact." + name + "!=null){zodContact." + name + "(0,1,'" + escaped + "');}";
}

class ContactPluginTest : public ::testing::Test {
 protected:
  ContactPluginTest() {
    // The remembered answers are reached without an object and last for the process. Left in
    // place, one test's yes or no would decide the searches of the next.
    EUExContact::forgetReadPermissions();
    harness.registerPlugin<EUExContact>("EUExContact");
    harness.platform.addressBookService = &book;
  }
  ~ContactPluginTest() override { EUExContact::forgetReadPermissions(); }

  Strings call(const std::string& method, const Strings& args = {}) {
    return withoutWarnings(harness.call("zodContact", method, args));
  }
  // The page's answers; warnings to the author are kept in `warnings`.
  Strings withoutWarnings(Strings lines) {
    // The predicate also stores the line it removes. erase_if applies it once per element, so a
    // warning is kept once and in order.
    std::erase_if(lines, [this](const std::string& line) {
      if (line.starts_with("console.warn(")) {
        warnings.push_back(line);
        return true;
      }
      return false;
    });
    return lines;
  }
  auto& alert() { return harness.platform.alertBox.current; }
  void choose(size_t button) { harness.platform.alertBox.choose(button); }
  Strings answers() { return withoutWarnings(harness.takeEvaluated()); }

  PluginHarness harness;
  // Members are built in the order they are declared: the path needs the harness's home, and the
  // book needs the path. Keep the three in this order.
  std::filesystem::path file = harness.home() / "Library" / "Contacts" / "contacts.vcf";
  platform::VCardAddressBook book{file};
  Strings warnings;
};

TEST_F(ContactPluginTest, ChangesAskFirstAndCancelChangesNothing) {
  struct Case {
    const char* method;
    Strings args;
    const char* message;
  } cases[] = {
      {"addItem", {"Anna", "1", "a@x"}, "应用程序需要添加联系人信息，是否确认添加？"},
      {"deleteItem", {"Anna"}, "应用程序需要删除联系人信息，是否确认删除？"},
      {"modifyItem", {"Anna", "2", "b@x"}, "应用程序需要修改联系人信息，是否确认修改？"},
  };
  // No contacts file exists yet, and still all three methods ask, so the question comes before any
  // look at the book.
  for (const Case& c : cases) {
    EXPECT_TRUE(call(c.method, c.args).empty()) << c.method;
    ASSERT_TRUE(alert().has_value()) << c.method;
    EXPECT_EQ(alert()->title, "提示");
    EXPECT_EQ(alert()->message, c.message);
    EXPECT_EQ(alert()->buttons, (Strings{"取消", "确定"}));
    choose(0);
    EXPECT_TRUE(answers().empty()) << "no answer after 取消";
    // An add would have created the file, so its absence shows that cancelling wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(file)) << c.method;
  }
}

TEST_F(ContactPluginTest, EachConfirmationRunsWithItsOwnArguments) {
  // Three changes asked before the user answers any: the alerts wait their
  // turn, and each runs with the arguments of its own call.
  call("addItem", {"张伟", "13800138000", "zw@example.cn"});
  call("deleteItem", {"Nobody"});
  call("addItem", {"Li Na", "139", "ln@example.cn"});
  // Each choose() settles the alert in front and lets the next one show, so the answers come in
  // the order of the calls.
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbAddItem", 0)});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbDeleteItem", 1)}) << "nobody called so";
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbAddItem", 0)});

  // The unmatched delete in the middle took nobody away, and people come back in the order they
  // were added.
  auto people = book.people();
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].name, "张伟");
  EXPECT_EQ(people[0].phone, "13800138000");
  EXPECT_EQ(people[0].email, "zw@example.cn");
  EXPECT_EQ(people[1].name, "Li Na");
}

TEST_F(ContactPluginTest, ModifyKeepsTheRestOfTheCardAndDeleteRemoves) {
  std::filesystem::create_directories(file.parent_path());
  // ORG is something modifyItem has no argument for, so it shows whether the card is edited in
  // place or written anew. The two TEL lines show that the new number ends up first.
  ASSERT_TRUE(base::writeFileAtomically(
      file,
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna\r\nORG:Example\r\nTEL:1\r\nTEL:2\r\nEND:VCARD\r\n"));
  call("modifyItem", {"Anna", "3", "anna@example.com"});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbModifyItem", 0)});
  auto cards = platform::vcard::parse(base::readWholeFile(file).value_or(""));
  ASSERT_TRUE(cards && cards->size() == 1);
  EXPECT_NE((*cards)[0].first("ORG"), nullptr);
  EXPECT_EQ(platform::vcard::firstPhone((*cards)[0]), "3");

  // Confirming a change to a name that is not in the book answers 1; no card is made for it.
  call("modifyItem", {"Nobody", "3", ""});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbModifyItem", 1)});

  call("deleteItem", {"Anna"});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbDeleteItem", 0)});
  EXPECT_TRUE(book.people().empty());
}

TEST_F(ContactPluginTest, NamesAreTakenAsThePageGaveThemByEveryMethod) {
  // "%41" stays "%41" everywhere: the bridge already decoded the argument.
  call("addItem", {"100%41", "1", ""});
  choose(1);
  // Takes the add's callback away, so that the next comparison sees the search's answer alone.
  answers();
  call("searchItem", {"100%41"});
  // Confirms the read permission, which this first search has to ask for.
  choose(1);
  EXPECT_EQ(answers(),
            Strings{jsonAnswer("cbSearchItem", R"({"name":"100%41","email":"","num":"1"})")});
  call("modifyItem", {"100%41", "2", ""});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbModifyItem", 0)});
  // "%41" is the escape for "A", so "100A" is the name a second decoding would have stored.
  call("deleteItem", {"100A"});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbDeleteItem", 1)}) << "not decoded a second time";
  call("deleteItem", {"100%41"});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbDeleteItem", 0)});
}

TEST_F(ContactPluginTest, SearchAsksOncePerWidgetAndRemembersTheAnswer) {
  // Added straight to the book, which raises no alert; the one alert below is the search's own.
  ASSERT_TRUE(book.add("Anna", "1", ""));
  EXPECT_TRUE(call("searchItem", {"Anna"}).empty());
  ASSERT_TRUE(alert().has_value());
  EXPECT_EQ(alert()->title, "提示");
  EXPECT_EQ(alert()->buttons, (Strings{"取消", "确定"}));
  // A second search while the question is up waits for the same answer.
  EXPECT_TRUE(call("searchItem", {"Nobody"}).empty());
  choose(1);
  EXPECT_FALSE(alert().has_value()) << "asked once";
  // One press released both waiting searches, answered in the order they were called. A name
  // nobody has gives an empty object, not silence.
  EXPECT_EQ(answers(),
            (Strings{jsonAnswer("cbSearchItem", R"({"name":"Anna","email":"","num":"1"})"),
                     jsonAnswer("cbSearchItem", "{}")}));
  // Remembered for the run, also by a new page of the same widget.
  harness.loadPage(harness.web().currentUrl());
  // The answer now comes out of the call itself, with no alert between.
  EXPECT_EQ(call("searchItem", {"Anna"}),
            Strings{jsonAnswer("cbSearchItem", R"({"name":"Anna","email":"","num":"1"})")});
  EXPECT_FALSE(alert().has_value());
}

TEST_F(ContactPluginTest, SearchRefusedAnswersNothingFound) {
  ASSERT_TRUE(book.add("Anna", "1", ""));
  call("searchItem", {"Anna"});
  choose(0);
  EXPECT_EQ(answers(), Strings{jsonAnswer("cbSearchItem", "{}")});
  // Anna is in the book, yet a refused search answers as if she were not, and now without asking.
  EXPECT_EQ(call("searchItem", {"Anna"}), Strings{jsonAnswer("cbSearchItem", "{}")});
  EXPECT_FALSE(alert().has_value()) << "the refusal is remembered too";
}

TEST_F(ContactPluginTest, PickerAnswersThePickedPersonAndNothingOnCancel) {
  ASSERT_TRUE(book.add("Anna", "1", "a@x"));
  ASSERT_TRUE(book.add("Bob", "2", "b@x"));
  auto& picker = harness.platform.contactPickerBox;
  // Unlike a search, open goes straight to its picker with no permission alert to confirm first.
  call("open");
  ASSERT_TRUE(picker.showing);
  ASSERT_EQ(picker.rows.size(), 2u);
  EXPECT_EQ(picker.rows[1].name, "Bob");
  EXPECT_EQ(picker.rows[1].detail, "2");
  // Rows count from 0, so this picks Bob.
  picker.pick(1);
  EXPECT_EQ(answers(), Strings{jsonAnswer("cbOpen", R"({"name":"Bob","email":"b@x","num":"2"})")});

  call("open");
  picker.cancel();
  EXPECT_TRUE(answers().empty());
}

TEST_F(ContactPluginTest, AMissingBookAnswersAtOnceAndNamesTheSetting) {
  // The file was never written. The search still asks first, then answers nothing found and warns
  // with the name of the setting.
  call("searchItem", {"Anna"});
  choose(1);
  EXPECT_EQ(answers(), Strings{jsonAnswer("cbSearchItem", "{}")});
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("CORVANE_CONTACTS_FILE"), std::string::npos) << warnings.back();

  // With no address book service at all, a confirmed delete still answers, with 1, so the page is
  // not left waiting.
  harness.platform.addressBookService = nullptr;
  call("deleteItem", {"Anna"});
  choose(1);
  EXPECT_EQ(answers(), Strings{intAnswer("cbDeleteItem", 1)});
}

TEST_F(ContactPluginTest, AnAnswerAfterThePageIsGoneRunsNothing) {
  call("addItem", {"Anna", "1", ""});
  // The alert outlives the view that asked. Confirming it must then neither touch the dead plugin
  // nor write the contact.
  harness.view.reset();
  choose(1);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace corvane
