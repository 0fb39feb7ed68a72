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
      const int value = (i * 93 + 7) % 256;
      state += digits[value >> 4];
      state += digits[value & 0xF];
    }
    cipher = *PageCipher::fromSettings("page\tkey", state);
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

  const std::string second = first.substr(0, first.size() - 10) + "two.html";
  rootWindow().addHisEntry(VAzazuzoHistoryEntry(second, true));
  rootWindow().goBack();
  EXPECT_EQ(lastHtml(), "<p>first 页</p>");
  EXPECT_EQ(web(rootView()).loadedHtml().back().second, first);
  rootWindow().goForward();
  EXPECT_EQ(lastHtml(), "<p>second</p>");
  EXPECT_EQ(web(rootView()).loadedHtml().back().second, second);
}

}  // namespace
}  // namespace corvane::testing
