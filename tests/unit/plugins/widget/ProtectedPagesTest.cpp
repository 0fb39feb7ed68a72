/*
 * Runs a main widget whose pages are stored in protected form and checks that the engine decodes
 * them on start and again on moves through the history. SetUp installs a cipher, routes page
 * reading through FileEncrypt and writes the protected files before it starts the engine. The
 * second test starts a sub widget whose page cannot be read and checks that the start is undone,
 * reported and can be repeated.
 */
#include <gmock/gmock.h>

#include "unit/plugins/widget/WidgetPluginFixture.h"
#include "widget/FileEncrypt.h"

namespace corvane::testing {
namespace {

// A main widget with protected pages, read by the engine's own reader.
class ProtectedPagesTest : public WidgetPluginFixture {
 protected:
  void SetUp() override {
    std::string state;
    for (int i = 0; i < 256; ++i) {
      static const char* digits = "0123456789abcdef";
      // As 93 is odd, the 256 results are all different, so each byte value occurs once. They are
      // written as two hex digits: i = 0 gives 7, "07", and i = 1 gives 100, "64".
      const int value = (i * 93 + 7) % 256;
      state += digits[value >> 4];
      state += digits[value & 0xF];
    }
    cipher = *PageCipher::fromSettings("page\tkey", state);
    // Must be in place before start(), which already reads the protected index.html. The cipher is
    // static state, so TearDown removes it.
    FileEncrypt::setPageCipher(cipher);
    services.decryptWithPath = [](const std::string& url) {
      return FileEncrypt().decryptWithPath(url, std::nullopt);
    };
    const auto widgetDir = folder / "Corvane.app" / "widget";
    std::ofstream(widgetDir / "config.xml")
        << "<widget appId='123' version='1.0'><content src='index.html'/>"
           "<obfuscation>true</obfuscation></widget>";
    std::ofstream(widgetDir / "index.html") << protectedForm("<p>first 页</p>", cipher);
    std::ofstream(widgetDir / "two.html") << protectedForm("<p>second</p>", cipher);
    start();
  }
  void TearDown() override { FileEncrypt::setPageCipher(std::nullopt); }

  std::string lastHtml() {
    // Each entry pairs the decoded text with the address it was loaded for.
    const auto& loaded = web(rootView()).loadedHtml();
    return loaded.empty() ? std::string() : loaded.back().first;
  }

  PageCipher cipher;
};

TEST_F(ProtectedPagesTest, TheStartPageAndItsHistoryAreDecodedEachTime) {
  ASSERT_FALSE(web(rootView()).loadedHtml().empty());
  EXPECT_EQ(lastHtml(), "<p>first 页</p>");
  const std::string first = web(rootView()).loadedHtml().back().second;
  EXPECT_TRUE(first.ends_with("/widget/index.html")) << first;
  web(rootView()).playPageLoad(first);

  // Cuts off "index.html", which has 10 characters, to get the address of the page next to it.
  const std::string second = first.substr(0, first.size() - 10) + "two.html";
  rootWindow().addHisEntry(VAzazuzoHistoryEntry(second, true));
  rootWindow().goBack();
  // Going back has to decode the file again; the text comes from a new load, not from what the
  // view showed before.
  EXPECT_EQ(lastHtml(), "<p>first 页</p>");
  EXPECT_EQ(web(rootView()).loadedHtml().back().second, first);
  rootWindow().goForward();
  EXPECT_EQ(lastHtml(), "<p>second</p>");
  EXPECT_EQ(web(rootView()).loadedHtml().back().second, second);
}

TEST_F(ProtectedPagesTest, AStartPageThatCannotBeDecodedFailsTheStartAndSaysSo) {
  web(rootView()).playPageLoad(web(rootView()).loadedHtml().back().second);
  std::vector<std::string> failures;
  services.pageLoadFailed = [&failures](const std::string& url, const std::string&) {
    failures.push_back(url);
  };
  std::string otherState;
  for (int i = 0; i < 256; ++i) {
    static const char* digits = "0123456789abcdef";
    // Another odd factor and offset give the same byte values in a different order, starting "0b",
    // "30".
    const int value = (i * 37 + 11) % 256;
    otherState += digits[value >> 4];
    otherState += digits[value & 0xF];
  }
  const PageCipher otherBuild = *PageCipher::fromSettings("another key", otherState);
  struct Case {
    const char* name;
    std::optional<std::string> page;
  };
  // The three ways to fail are no file, a file that is not valid UTF-8, and a page protected with
  // a different key and state.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"not UTF-8", std::string("<p>caf\xE9</p>")},
      {"protected by another build", protectedForm(std::string(300, 'x'), otherBuild)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto widgetFolder = documents() / "widgets" / "200";
    // Clears what the case before left behind, so that a case without a page really has none.
    std::filesystem::remove_all(widgetFolder);
    writeConfig(widgetFolder, "200", "<obfuscation>true</obfuscation>");
    if (c.page) {
      std::ofstream(widgetFolder / "index.html", std::ios::binary) << *c.page;
    }
    failures.clear();
    web(rootView()).clearEvaluated();
    call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
    // The page is read within startWidget itself, so the start has failed by the time the call
    // returns, with no load to play.
    EXPECT_FALSE(ctrler->meBrw().hasFlag(kBrwFlagStartingWidget));
    EXPECT_EQ(widgets().containerForAppId("200"), nullptr);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].ends_with("/widgets/200/index.html")) << failures[0];
    // The warning goes to the page that asked for the start, as the new container is already gone.
    const auto warnings = linesWith(rootView(), "console.warn(");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(
        warnings[0].starts_with("console.warn('corvane: the widget 200 did not start: its "
                                "start page failed ("))
        << warnings[0];
    EXPECT_NE(warnings[0].find("/widgets/200/index.html: the protected page cannot be read"),
              std::string::npos)
        << warnings[0];
    // Finishes the clean-up of this start before the next case uses the same widget id.
    platform.loop.runPending();
  }
  // The widget starts once its page can be read.
  std::ofstream(documents() / "widgets" / "200" / "index.html")
      << protectedForm("<p>ok</p>", cipher);
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
  ASSERT_NE(widgets().containerForAppId("200"), nullptr);
  EXPECT_EQ(
      web(*widgets().containerForAppId("200")->meRootBrwWnd->meBrwView).loadedHtml().back().first,
      "<p>ok</p>");
}

}  // namespace
}  // namespace corvane::testing
