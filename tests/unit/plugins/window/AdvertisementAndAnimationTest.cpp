/*
 * Checks two features of zodWindow that pages drive by script: the advertisement strip and
 * animated view transforms. The advertisement tests first pin the request address, then follow one
 * strip through the main frame as it is opened, covered by another window, asked for again and
 * closed, watching its hidden state, the display timer and the flag on the page that asked. The
 * animation test builds up a description between beginAnimition and commitAnimition and moves the
 * loop's clock to see the view travel to the result.
 */
#include <chrono>
#include <fstream>
#include <sstream>

#include "base/Md5Hex.h"
#include "browser/BAnimitionTransform.h"
#include "plugins/window/AdvertisementUrl.h"
#include "unit/plugins/window/WindowFixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDigestText = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

TEST(AdvertisementUrlTest, TheRequestNamesTheWidgetScreenAndDigest) {
  // The expected addresses below are built with md5Hex itself, so it is first checked against a
  // known digest.
  EXPECT_EQ(base::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The slash at the end of the server address is not doubled in the result. The digest covers the
  // app id followed directly by the digest text.
  EXPECT_EQ(advertisementUrl({"http://ads.example:8080/", kDigestText, "123", false, false}),
            "http://ads.example:8080/mobile/adver.wg?appid=123&pt=0&dw=320&dh=460&md5=" +
                base::md5Hex(std::string("123") + kDigestText) + "&type=0");
  // The app id is escaped in the query, "a&b" becoming "a%26b", but goes into the digest
  // unescaped.
  EXPECT_EQ(advertisementUrl({"http://ads.example", kDigestText, "a&b", true, true}),
            "http://ads.example/mobile/adver.wg?appid=a%26b&pt=0&dw=768&dh=1024&md5=" +
                base::md5Hex(std::string("a&b") + kDigestText) + "&type=1");
}

class AdvertisementTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // With status 0 openAd shows nothing, so the tests start from 1 and change it where they need
    // a refusal.
    mgr.mainWidget()->openAdStatus = 1;
  }
  VAzazuzoMainFrame& mainFrame() { return *ctrler->meBrwMainFrm(); }
  std::string engineLog() {
    std::ifstream in(folder / "home" / "tmp" / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(AdvertisementTest, NothingShowsWhileTheServerSaysNoOrNoServerIsSet) {
  info["ad_server_url"] = "http://ads.example";
  mgr.mainWidget()->openAdStatus = 0;
  call(rootView(), "openAd", {"2", "5", "10", "0"});
  EXPECT_FALSE(mainFrame().meAdBrwView);

  mgr.mainWidget()->openAdStatus = 1;
  // Now the status allows an advertisement and only the server address is absent, so this refusal
  // has its own cause, which is also logged.
  info.erase("ad_server_url");
  call(rootView(), "openAd", {"2", "5", "10", "0"});
  EXPECT_FALSE(mainFrame().meAdBrwView);
  EXPECT_EQ(rootView().mFlag & kViewFlagShowsAd, 0u);
  EXPECT_NE(engineLog().find("no advertisement server is set"), std::string::npos);
}

TEST_F(AdvertisementTest, ABottomStripLoadsTheServersPageAndComesBack) {
  info["ad_server_url"] = "http://ads.example";
  info["ad_digest_text"] = kDigestText;
  call(rootView(), "openAd", {"2", "5", "10", "0"});
  ASSERT_TRUE(mainFrame().meAdBrwView);
  VAzazuzoView& ad = *mainFrame().meAdBrwView;
  const platform::Rect area = rootWindow().bounds();
  // The strip takes the full width and the lowest 50 units of the root window, so its top lies at
  // height minus 50.
  EXPECT_EQ(ad.frame(), (platform::Rect{0, area.height - 50, area.width, 50}));
  EXPECT_EQ(web(ad).requestedUrls(),
            std::vector<std::string>{
                advertisementUrl({"http://ads.example", kDigestText, "123", false, false})});
  EXPECT_NE(rootView().mFlag & kViewFlagShowsAd, 0u);
  EXPECT_TRUE(mainFrame().hasAdDisplayTimer());
  web(ad).playPageLoad("http://ads.example/ad.html");
  EXPECT_EQ(ad.superview(), &mainFrame());

  // Another window hides it; the page is asked again when it is back in front.
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  EXPECT_TRUE(ad.hidden());
  EXPECT_FALSE(mainFrame().hasAdDisplayTimer());
  // Drops the lines evaluated so far, so that the next look holds just what closing the window
  // sends to the root page.
  taken(rootView());
  call(*a.meBrwView, "close");
  // The page is told it is in front first, and then its openAd call is repeated with the same four
  // arguments.
  EXPECT_EQ(taken(rootView()),
            (std::vector<std::string>{kStateFront, "zodWindow.openAd('2','5','10','0')"}));

  // The strip closing itself hides it and forgets the page's request.
  call(rootView(), "openAd", {"2", "5", "10", "0"});
  EXPECT_FALSE(ad.hidden());
  // The call comes from the strip's own view, yet the flag is cleared on the root view that had
  // asked for it.
  call(ad, "close");
  EXPECT_TRUE(ad.hidden());
  EXPECT_EQ(rootView().mFlag & kViewFlagShowsAd, 0u);

  call(rootView(), "openAd", {"2", "5", "10", "0"});
  EXPECT_FALSE(ad.hidden());
  call(rootView(), "closeAD");
  EXPECT_TRUE(ad.hidden());
  EXPECT_EQ(rootView().mFlag & kViewFlagShowsAd, 0u);
  EXPECT_FALSE(mainFrame().hasAdDisplayTimer());
}

class AnimationCallsTest : public WindowFixture {};

TEST_F(AnimationCallsTest, TransformsApplyInTheOrderGivenOnTopOfTheCurrentOne) {
  // Nothing happens before beginAnimition.
  call(rootView(), "makeScale", {"2", "2", "1"});
  call(rootView(), "commitAnimition");
  EXPECT_TRUE(rootView().transform().isIdentity());

  // Starting from a translation rather than the identity shows that the new transforms are added
  // to the current one instead of replacing it.
  const platform::Transform3D start = BAnimitionTransform::translation(5, 0, 0);
  rootView().setTransform(start);
  call(rootView(), "beginAnimition");
  call(rootView(), "setAnimitionDuration", {"300"});
  call(rootView(), "makeRotate", {"1.5", "0", "0", "1"});
  call(rootView(), "makeScale", {"2", "0.5", "1"});
  call(rootView(), "commitAnimition");
  // 100 of the 300 milliseconds have passed, so the view must have left its start; the further
  // second takes it well past the end.
  platform.loop.advance(100ms);
  EXPECT_NE(rootView().transform(), start) << "it moves on the way";
  platform.loop.advance(1s);
  // The order matters because a rotation and an uneven scale do not commute: start, then rotation,
  // then scale, as the page called them.
  const platform::Transform3D expected = BAnimitionTransform::concat(
      BAnimitionTransform::concat(start, BAnimitionTransform::rotation(1.5, 0, 0, 1)),
      BAnimitionTransform::scale(2, 0.5, 1));
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(rootView().transform().m[i], expected.m[i], 1e-9) << i;
  }

  // A new description starts empty: committing it changes nothing.
  call(rootView(), "beginAnimition");
  call(rootView(), "commitAnimition");
  platform.loop.advance(1s);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(rootView().transform().m[i], expected.m[i], 1e-9) << i;
  }
}

}  // namespace
}  // namespace corvane::testing
