/*
 * Calls zodCorvane methods from a page and compares the script lines that come back as answers.
 * SetUp starts the engine and loads the root page; after that, ask makes one call and collects the
 * callback lines it caused. The cases cover engine and widget information, the list of installed
 * widgets, and the web cache, where a sub widget is treated differently from the main one.
 */
#include <gmock/gmock.h>

#include "unit/plugins/widget/WidgetPluginFixture.h"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

// The number stands unquoted after data type 2: intAnswer("cbGetPlatform", 0) ends in
// cbGetPlatform(0,2,0);}.
std::string intAnswer(const std::string& callback, int value) {
  return "if(zodCorvane." + callback + "!=null){zodCorvane." + callback + "(0,2," +
         std::to_string(value) + ");}";
}
// The text goes in as it is, so the caller must pass it already escaped for a single-quoted script
// string.
std::string textAnswer(const std::string& callback, int dataType, const std::string& escaped) {
  return "if(zodCorvane." + callback + "!=null){zodCorvane." + callback + "(0," +
         std::to_string(dataType) + ",'" + escaped + "');}";
}

class EUExCorvaneTest : public WidgetPluginFixture {
 protected:
  void SetUp() override {
    start();
    web(rootView()).playPageLoad("file:///index.html");
    web(rootView()).clearEvaluated();
  }
  std::vector<std::string> ask(const std::string& method,
                               const std::vector<std::string>& args = {}) {
    // Without this, answers to earlier calls would be returned too, and the ElementsAre checks on
    // a single answer would fail.
    web(rootView()).clearEvaluated();
    call(rootView(), "zodCorvane", method, args);
    return linesWith(rootView(), "zodCorvane.cb");
  }
};

TEST_F(EUExCorvaneTest, TheEngineAndItsMainWidget) {
  EXPECT_THAT(ask("getId"),
              ElementsAre("if(zodCorvane.cbError!=null){zodCorvane.cbError(0,0,'corvane not "
                          "register success');}"));
  EXPECT_THAT(ask("getVersion"),
              ElementsAre("if(zodCorvane.cbError!=null){zodCorvane.cbError(0,0,'no version');}"));
  mgr.setEngineVersion("3.2.1");
  EXPECT_THAT(ask("getVersion"), ElementsAre(textAnswer("cbGetVersion", 0, "3.2.1")));
  EXPECT_THAT(ask("getPlatform"), ElementsAre(intAnswer("cbGetPlatform", 0)));
  EXPECT_THAT(ask("getMainWidgetId"), ElementsAre(textAnswer("cbGetMainWidgetId", 0, "123")));
  auto current = ask("getCurrentWidgetInfo");
  ASSERT_EQ(current.size(), 1u);
  EXPECT_THAT(
      current[0],
      ::testing::StartsWith(
          R"(if(zodCorvane.cbGetCurrentWidgetInfo!=null){zodCorvane.cbGetCurrentWidgetInfo(0,1,'{\"appId\":\"123\",)"));
  // The main widget has no widget id until it is registered.
  EXPECT_EQ(current[0].find("widgetId"), std::string::npos);
  EXPECT_NE(current[0].find(R"(\"version\":\"1.0\")"), std::string::npos);
}

TEST_F(EUExCorvaneTest, WidgetInfoReadsTheListOfTheLastCount) {
  EXPECT_THAT(ask("getWidgetInfo", {"0"}), ElementsAre(intAnswer("cbGetWidgetInfo", 1)));
  const auto apps = documents() / "corvane" / "widgetapp";
  writeConfig(apps / "a", "501");
  writeConfig(apps / "b", "502");
  EXPECT_THAT(ask("getWidgetNumber"), ElementsAre(intAnswer("cbGetWidgetNumber", 2)));
  // The index counts from 0, so 1 is the second widget, 502.
  auto second = ask("getWidgetInfo", {"1"});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].find(R"(zodCorvane.cbGetWidgetInfo(0,1,'{\"appId\":\"502\")"),
            std::string::npos);
  EXPECT_NE(second[0].find(R"(\"name\":\"w502\")"), std::string::npos);
  // With two widgets counted, 0 and 1 are the valid indexes; 2 and -1 lie just outside.
  for (const char* outside : {"2", "-1", "x"}) {
    const bool isZero = std::string(outside) == "x";  // not a number reads as 0
    auto answer = ask("getWidgetInfo", {outside});
    ASSERT_EQ(answer.size(), 1u);
    // Widget information is sent as "(0,1,'...", a failure as "(0,2,1)", so the first four
    // characters after the name tell them apart.
    EXPECT_EQ(answer[0].find("(0,1,") != std::string::npos, isZero) << outside;
  }
}

TEST_F(EUExCorvaneTest, OnlyTheMainWidgetClearsTheWebCache) {
  EXPECT_THAT(ask("cleanCache"), ElementsAre(intAnswer("cbCleanCache", 0)));
  EXPECT_EQ(platform.webCacheClears, 1);

  installSubWidget("200");
  call(rootView(), "zodWidget", "startWidget", {"200", "0", "cb", ""});
  VAzazuzoView& sub = *widgets().containerForAppId("200")->meRootBrwWnd->meBrwView;
  // Plays the load of the last address requested, the sub widget's start page, before that page
  // makes calls of its own.
  web(sub).playPageLoad(web(sub).requestedUrls().back());
  call(sub, "zodCorvane", "cleanCache");
  EXPECT_THAT(linesWith(sub, "cbCleanCache"), ElementsAre(intAnswer("cbCleanCache", 1)));
  // Still 1 from the main widget's call: the sub widget was answered 1 and cleared nothing.
  EXPECT_EQ(platform.webCacheClears, 1);
  call(sub, "zodCorvane", "getCurrentWidgetInfo");
  EXPECT_NE(linesWith(sub, "cbGetCurrentWidgetInfo").at(0).find(R"({\"appId\":\"200\")"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
