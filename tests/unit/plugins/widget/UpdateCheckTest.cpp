/*
 * Checks the path of a widget's update check, from the request address and the parsing of a server
 * reply to the script line the page receives. The first tests call the free functions directly
 * with fixed input. The rest start a browser and drive zodWidget.checkUpdate from its root page,
 * running the background queue and the main loop by hand. A request runs on the first and its
 * answer reaches the page through the second, so both must be run, in that order, before a
 * callback line can be expected.
 */
#include <gmock/gmock.h>

#include "plugins/widget/UpdateAnswer.h"
#include "unit/plugins/widget/WidgetPluginFixture.h"
#include "widget/WgtUpdate.h"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

TEST(UpdateParserTest, RepliesBecomeValuesAndTheirAnswer) {
  struct Case {
    long status;
    std::string body;
    UpdateReply values;
    std::string answer;
  };
  // Each row runs through both steps: status and body become values, and those values become the
  // answer. In the first row the entity in the address is decoded, so "a=1&amp;b=2" is kept as
  // "a=1&b=2". A body that is empty or not XML still yields the status code, and with status 200
  // that means result 1. Status 500 gives result 2 even though its body was parsed.
  const Case cases[] = {
      {200,
       "<update version='3.1'>\n\t<updateFileName>w.zip</updateFileName>\n"
       "\t<updateFileUrl>http://h/w.zip?a=1&amp;b=2</updateFileUrl><fileSize>1024</fileSize>"
       "</update>",
       {{"statusCode", "200"},
        {"version", "3.1"},
        {"updateFileName", "w.zip"},
        {"updateFileUrl", "http://h/w.zip?a=1&b=2"},
        {"fileSize", "1024"}},
       R"({"name":"w.zip","result":0,"size":"1024","url":"http://h/w.zip?a=1&b=2","version":"3.1"})"},
      // Only layout between elements: no update.
      {200, "<update>\n  <info/>\n</update>", {{"statusCode", "200"}}, R"({"result":1})"},
      {200, "", {{"statusCode", "200"}}, R"({"result":1})"},
      {200, "not <xml", {{"statusCode", "200"}}, R"({"result":1})"},
      {500, "<a>b</a>", {{"statusCode", "500"}, {"a", "b"}}, R"({"result":2})"},
  };
  for (const Case& c : cases) {
    const UpdateReply values = UpdateParser::parse(c.status, c.body);
    EXPECT_EQ(values, c.values) << c.body;
    EXPECT_EQ(updateAnswerJson(values), c.answer) << c.body;
  }
  EXPECT_EQ(updateAnswerJson(std::nullopt), R"({"result":2})");
  EXPECT_EQ(noVersionAnswerJson(), R"({"result":3})");
}

TEST(UpdateAddressTest, TheQueryJoinsTheAddressesOwn) {
  WWidget widget;
  widget.appId = "77";
  widget.ver = "1.2";
  widget.updateUrl = "http://up.example/check";
  // The address has no query yet, so the parameters start with "?"; the next case already has
  // "?k=v" and they are joined with "&".
  EXPECT_EQ(updateRequestAddress(widget), "http://up.example/check?appId=77&ver=1.2&platform=0");
  widget.updateUrl = "http://up.example/check?k=v";
  EXPECT_EQ(updateRequestAddress(widget),
            "http://up.example/check?k=v&appId=77&ver=1.2&platform=0");
  widget.ver.reset();
  EXPECT_EQ(updateRequestAddress(widget), std::nullopt);
  // Only plain HTTP is asked.
  widget.ver = "1.2";
  widget.updateUrl = "file:///etc/passwd";
  EXPECT_EQ(wgtUpdate(widget), std::nullopt);
}

class CheckUpdateTest : public WidgetPluginFixture {
 protected:
  void SetUp() override {
    start();
    // Loading the page may itself evaluate script, so those lines are dropped and a test sees only
    // what its own calls cause.
    web(rootView()).playPageLoad("file:///index.html");
    web(rootView()).clearEvaluated();
  }
};

TEST_F(CheckUpdateTest, AWidgetWithoutVersionIsAnsweredAtOnce) {
  mgr.mainWidget()->ver.reset();
  call(rootView(), "zodWidget", "checkUpdate");
  // An empty queue shows that the answer did not go through a background job.
  EXPECT_EQ(platform.background.queuedCount(), 0u);
  EXPECT_THAT(
      linesWith(rootView(), "cbCheckUpdate("),
      ElementsAre(
          R"(if(zodWidget.cbCheckUpdate!=null){zodWidget.cbCheckUpdate(0,1,'{\"result\":3}');})"));
}

TEST_F(CheckUpdateTest, AnUnreachableServerAnswersFailureOnTheMainLoop) {
  // Port 1 on the local host refuses at once.
  mgr.mainWidget()->updateUrl = "http://127.0.0.1:1/check";
  call(rootView(), "zodWidget", "checkUpdate");
  EXPECT_TRUE(linesWith(rootView(), "cbCheckUpdate(").empty());
  // Running the job produces the result but must not touch the page yet; the line appears only
  // after the main loop has run.
  EXPECT_EQ(platform.background.runQueued(), 1);
  EXPECT_TRUE(linesWith(rootView(), "cbCheckUpdate(").empty());
  platform.loop.runPending();
  EXPECT_THAT(
      linesWith(rootView(), "cbCheckUpdate("),
      ElementsAre(
          R"(if(zodWidget.cbCheckUpdate!=null){zodWidget.cbCheckUpdate(0,1,'{\"result\":2}');})"));
}

TEST_F(CheckUpdateTest, EveryCallIsAnsweredAlsoWhileACheckRuns) {
  mgr.mainWidget()->updateUrl = "http://127.0.0.1:1/check";
  call(rootView(), "zodWidget", "checkUpdate");
  call(rootView(), "zodWidget", "checkUpdate");
  // Work on one side can queue work on the other, so this repeats until neither ran anything in
  // the same pass.
  while (platform.background.runQueued() > 0 || platform.loop.runPending() > 0) {
  }
  const std::string failed =
      R"(if(zodWidget.cbCheckUpdate!=null){zodWidget.cbCheckUpdate(0,1,'{\"result\":2}');})";
  EXPECT_THAT(linesWith(rootView(), "cbCheckUpdate("), ElementsAre(failed, failed));
  // Once answered, the next call starts a check of its own.
  web(rootView()).clearEvaluated();
  call(rootView(), "zodWidget", "checkUpdate");
  while (platform.background.runQueued() > 0 || platform.loop.runPending() > 0) {
  }
  EXPECT_THAT(linesWith(rootView(), "cbCheckUpdate("), ElementsAre(failed));
}

TEST_F(CheckUpdateTest, ANewPageHearsNothingOfTheOldPagesCheck) {
  mgr.mainWidget()->updateUrl = "http://127.0.0.1:1/check";
  call(rootView(), "zodWidget", "checkUpdate");
  // The new page loads in the same view while the check is still queued, so the late answer has to
  // be dropped rather than evaluated there.
  web(rootView()).playPageLoad("file:///other.html");
  platform.background.runQueued();
  platform.loop.runPending();
  EXPECT_TRUE(linesWith(rootView(), "cbCheckUpdate(").empty());
}

}  // namespace
}  // namespace corvane::testing
