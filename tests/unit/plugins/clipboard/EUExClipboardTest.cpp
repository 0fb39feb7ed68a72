/*
 * Calls the clipboard plugin the way a page does and checks the script lines it evaluates in
 * return. Most tests use the harness's own pasteboard, which answers within the call. The last one
 * swaps in a platform whose clipboard holds its callbacks back, to show what happens when the
 * answer comes after the page has changed or the view is gone.
 */
#include "plugins/clipboard/EUExClipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using testing::PluginHarness;

const std::string kAnswerStart =
    "if(zodClipboard.cbGetContent!=null){zodClipboard.cbGetContent(0,0,'";
const std::string kAnswerEnd = "');}";

// What getContent handed to the page: the decoded text of its answer line.
std::optional<std::string> answeredText(const std::vector<std::string>& lines) {
  // Anything but exactly one line of the expected shape gives no text, so a missing or doubled
  // answer cannot compare equal to a copied one.
  if (lines.size() != 1 || !lines[0].starts_with(kAnswerStart) || !lines[0].ends_with(kAnswerEnd)) {
    return std::nullopt;
  }
  const std::string& line = lines[0];
  return testing::decodeScriptString(
      line.substr(kAnswerStart.size(), line.size() - kAnswerStart.size() - kAnswerEnd.size()));
}

class EUExClipboardTest : public ::testing::Test {
 protected:
  EUExClipboardTest() { harness.registerPlugin<EUExClipboard>("EUExClipboard"); }
  PluginHarness harness;
};

TEST_F(EUExClipboardTest, CopyThenGetContentGivesTheExactText) {
  // Each text would be damaged by a careless step on the way into a script string: quotes and
  // backslashes, line breaks, the separators U+2028 and U+2029 written as UTF-8 bytes, and %41,
  // which would turn into A if something unescaped it.
  const std::vector<std::string> texts = {
      "plain",
      "it's \"quoted\" & \\ backslashed",
      "two\nlines\r\nand a tab\t",
      "中文 ünïcödé €",
      "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
      "%41 stays percent-escaped text",
  };
  for (const std::string& text : texts) {
    ASSERT_TRUE(harness.call("zodClipboard", "copy", {text}).empty()) << "copy has no answer";
    EXPECT_EQ(harness.platform.pasteboard.text, text);
    EXPECT_EQ(answeredText(harness.call("zodClipboard", "getContent")), text);
  }
}

TEST_F(EUExClipboardTest, EmptyClipboardAnswersAnEmptyText) {
  const auto lines = harness.call("zodClipboard", "getContent");
  ASSERT_EQ(lines.size(), 1u);
  // The page still gets its callback, with nothing between the quotes, so it need not tell an
  // empty clipboard from a lost answer.
  EXPECT_EQ(lines[0], kAnswerStart + kAnswerEnd);
}

TEST_F(EUExClipboardTest, CopyWithoutArgumentLeavesTheClipboardAlone) {
  harness.platform.pasteboard.text = "before";
  harness.call("zodClipboard", "copy");
  EXPECT_EQ(harness.platform.pasteboard.text, "before");
}

// A clipboard whose answer arrives only when the test releases it, as the
// system clipboard's does.
class LateClipboard final : public platform::Clipboard {
 public:
  void setText(const std::string& value) override { text = value; }
  // Only stores the callback; nothing is answered before answerAll runs.
  void readText(std::function<void(std::optional<std::string>)> done) override {
    pending.push_back(std::move(done));
  }
  // Hands every waiting callback the text as it is now, not as it was when the read was requested,
  // then forgets them so that none is answered twice.
  void answerAll() {
    for (auto& done : pending) {
      done(text);
    }
    pending.clear();
  }
  std::optional<std::string> text;
  std::vector<std::function<void(std::optional<std::string>)>> pending;
};

// The test platform with the late clipboard in place of its own.
class LatePlatform final : public platform::Platform {
 public:
  // Keeps only a reference, so the wrapped platform must outlive this object. Everything except
  // the clipboard is forwarded to it.
  explicit LatePlatform(platform::Platform& inner) : inner_(inner) {}
  platform::MainLoop& mainLoop() override { return inner_.mainLoop(); }
  platform::BackgroundWork& backgroundWork() override { return inner_.backgroundWork(); }
  platform::SettingsStore& settings() override { return inner_.settings(); }
  platform::Reachability& reachability() override { return inner_.reachability(); }
  const platform::DeviceProfile& deviceProfile() const override { return inner_.deviceProfile(); }
  std::unique_ptr<platform::WebView> createWebView() override { return inner_.createWebView(); }
  platform::NativeWindow& window() override { return inner_.window(); }
  using platform::Platform::openExternalUri;
  void openExternalUri(const std::string& uri, UriOpened done) override {
    inner_.openExternalUri(uri, std::move(done));
  }
  platform::Clipboard* clipboard() override { return &late; }

  LateClipboard late;

 private:
  platform::Platform& inner_;
};

TEST_F(EUExClipboardTest, LateAnswerReachesOnlyThePageThatAsked) {
  LatePlatform late(harness.platform);
  // The plugin must reach its clipboard through services for this swap to work. The replacement is
  // a local object, so the pointer is put back before the test ends; the harness outlives it.
  harness.services.platform = &late;
  late.late.text = "late text";

  ASSERT_TRUE(harness.call("zodClipboard", "getContent").empty());
  late.late.answerAll();
  EXPECT_EQ(answeredText({harness.takeEvaluated().at(0)}), "late text");

  harness.call("zodClipboard", "getContent");
  harness.loadPage("file://" + (harness.bundle() / "widget" / "next.html").string());
  // Clears whatever loading the page evaluated, so that the check below sees only lines caused by
  // the late answer.
  harness.takeEvaluated();
  // The request came from the previous page, so its answer must be dropped and not run in the new
  // page.
  late.late.answerAll();
  EXPECT_TRUE(harness.takeEvaluated().empty());

  // The answer may also outlive the view and its plugins altogether.
  harness.call("zodClipboard", "getContent");
  // Destroys the view while a read is still waiting. The callback must cope with its plugin being
  // gone, and the test passes if releasing it does no harm.
  harness.view.reset();
  late.late.answerAll();
  harness.services.platform = &harness.platform;
}

}  // namespace
}  // namespace corvane
