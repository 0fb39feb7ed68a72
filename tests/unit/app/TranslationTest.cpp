// The engine's own texts in the user's language: English by default, the
// Chinese catalog the bundle carries when the user's language is Chinese,
// and texts pages receive untouched either way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

#include "base/Translation.h"
#include "bridge/EUExBase.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoToolBar.h"

// The way the gettext manual gives to tell a running program that LANGUAGE
// changed: translations found before are no longer used.
extern "C" int _nl_msg_cat_cntr;

namespace corvane {
namespace {

void languageChanged() {
  ++_nl_msg_cat_cntr;
}

// Sets the language gettext reads, for one test, and puts it back.
class LanguageScope {
 public:
  explicit LanguageScope(const char* language) {
    useTranslations(CORVANE_BUILT_LOCALE);
    if (language != nullptr) {
      ::setenv("LANGUAGE", language, 1);
    } else {
      ::unsetenv("LANGUAGE");
    }
    // gettext ignores LANGUAGE under the plain "C" locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    languageChanged();
  }
  ~LanguageScope() {
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
    languageChanged();
  }
};

struct Text {
  const char* english;
  const char* chinese;
};

const Text kTexts[] = {
    {"Release to refresh...", "释放刷新..."},
    {"Pull to refresh...", "拖动刷新..."},
    {"Loading...", "加载中..."},
    {VAzazuzoToolBar::kExitTitle, "退出提示"},
    {VAzazuzoToolBar::kExitMessage, "确定要退出应用吗？"},
    {VAzazuzoToolBar::kExitButton, "退出"},
    {VAzazuzoToolBar::kCancelButton, "取消"},
    {VAzazuzoController::kDevModeNotice, "测试版本仅用于开发测试"},
    {"Back", "返回"},
    {"Phone call", "提示"},
    {"The application wants to make a phone call. Dial the number?",
     "应用程序需要拨打电话,是否确定拨号?"},
    {"Dial", "确定"},
    {"error/error.html", "error/error.zh_CN.html"},
};

TEST(Translation, TheEnginesOwnTextsAreEnglishUnlessTheUserReadsChinese) {
  {
    LanguageScope english(nullptr);
    for (const auto& text : kTexts) {
      EXPECT_STREQ(tr(text.english), text.english);
    }
  }
  {
    LanguageScope chinese("zh_CN");
    for (const auto& text : kTexts) {
      EXPECT_STREQ(tr(text.english), text.chinese) << text.english;
    }
    // A language without a catalog falls back to the next one the user
    // reads, and to English at the end.
    ::setenv("LANGUAGE", "fr:zh_CN", 1);
    languageChanged();
    EXPECT_STREQ(tr("Pull to refresh..."), "拖动刷新...");
    ::setenv("LANGUAGE", "fr", 1);
    languageChanged();
    EXPECT_STREQ(tr("Pull to refresh..."), "Pull to refresh...");
  }
}

TEST(Translation, TextsPagesReceiveStayAsTheyAreInAnyLanguage) {
  for (const char* language : {static_cast<const char*>(nullptr), "zh_CN", "de"}) {
    LanguageScope scope(language);
    EXPECT_EQ(errorKindDescription(ErrorKind::BadArgument), std::string("参数错误"));
    EXPECT_EQ(errorKindDescription(ErrorKind::NotSupported), std::string("设备不支持错误"));
  }
}

}  // namespace
}  // namespace corvane
