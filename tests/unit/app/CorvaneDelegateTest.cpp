/*
 * Drives the application delegate through launch, lifecycle events, push messages, opened URLs and
 * the app center on a test platform that records what the engine does. The fixture writes a bundle
 * and a home to a temporary folder and builds the delegate without launching it, so a test can
 * still change files, limits or device facts. After didFinishLaunching the front page exists, and
 * its recorded scripts show which events reached it. Settings, timers and the view tree are read
 * from the platform object, whose loop moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/CorvaneDelegate.h"
#include "app/PaymentUrlHandler.h"
#include "base/BUtility.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "platform/test/TestPlatform.h"
#include "support/TempDir.h"
#include "unit/archive/TestArchive.h"
#include "widget/WWidgetMgr.h"

namespace corvane {
namespace {

constexpr const char* kKey = "C0RVANE7BRIDGE2SCRIPT9KEY4ENGINE01";

// Creates missing parent folders and replaces an existing file, so a test can write Info.json anew
// for each case.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A home folder and a bundle with a main widget, the declarations file and
// the encrypted bridge script.
class CorvaneDelegateTest : public ::testing::Test {
 protected:
  CorvaneDelegateTest() {
    const auto bundle = folder / "Corvane.app";
    writeFile(bundle / "widget" / "config.xml",
              "<widget appId='123' version='1.0'><content src='index.html'/></widget>");
    writeFile(bundle / "plugin.xml",
              "<uexplugins><plugin name='zodWidget'><method name='finishWidget'/></plugin>"
              "</uexplugins>");
    writeFile(folder / "zod-plain.js", "var zod = {queue: {commands: []}};");
    // The key has to be set before the script is encrypted; the launch test expects the same text
    // back from the encrypted file.
    BUtility::setFileKey(kKey);
    std::filesystem::create_directories(bundle / "zod");
    EXPECT_TRUE(BUtility::AESEncryptFile((folder / "zod-plain.js").string(),
                                         (bundle / "zod" / "zod.js").string()));
    std::filesystem::create_directories(folder / "home" / "tmp");
    // Only constructed here. Each test calls didFinishLaunching itself, after preparing what the
    // launch reads.
    delegate = std::make_unique<CorvaneDelegate>(platform, EngineFolders{folder / "home", bundle});
  }

  // Usable only after launch, as frontPage() is null before it. The cast holds because the pages
  // get their web views from the test platform.
  platform::test::TestWebView& front() {
    return static_cast<platform::test::TestWebView&>(delegate->frontPage()->webView());
  }

  // Members are destroyed in reverse order: the delegate goes first, while the platform it refers
  // to still exists, and the folder with its files goes last.
  testing::TempDir folder;
  platform::test::TestPlatform platform;
  std::unique_ptr<CorvaneDelegate> delegate;
};

TEST_F(CorvaneDelegateTest, LaunchBuildsThePageScriptAndStartsTheMainWidget) {
  ASSERT_TRUE(delegate->didFinishLaunching({}));
  // The page script is the decrypted bridge text, a blank line, and then code generated from
  // plugin.xml: an object for the plugin and, for its method, a function that passes
  // "plugin.method/" and the joined arguments to zod.exec.
  EXPECT_EQ(delegate->QuorelJS(),
            "var zod = {queue: {commands: []}};\n\nwindow.zodWidget={};\n"
            "zodWidget.finishWidget=function(){zod.exec('zodWidget.finishWidget/'+"
            "zodJoin(arguments));};\n");
  ASSERT_NE(delegate->frontPage(), nullptr);
  ASSERT_EQ(front().requestedUrls().size(), 1u);
  EXPECT_TRUE(front().requestedUrls()[0].ends_with("/Corvane.app/widget/index.html"))
      << front().requestedUrls()[0];
  // The page sits in the view tree, behind the splash until it goes.
  EXPECT_NE(front().node().parent(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder / "home" / "Documents" / "corvaneDB"));
}

TEST_F(CorvaneDelegateTest, AMissingBridgeScriptLeavesAHarmlessPlaceholder) {
  std::filesystem::remove(folder / "Corvane.app" / "zod" / "zod.js");
  delegate->didFinishLaunching({});
  // Only the bridge text is replaced by "(null)"; the objects generated from plugin.xml still
  // follow it, so the launch goes on without the file.
  EXPECT_TRUE(delegate->QuorelJS().starts_with("(null)\n\nwindow.zodWidget={};"));
}

TEST_F(CorvaneDelegateTest, LifecycleEventsReachOnlyTheFrontPage) {
  // Before launch there is no page: nothing happens, nothing fails.
  delegate->willResignActive();
  delegate->didFinishLaunching({});
  // Drops the scripts evaluated during launch, so that the list below holds only those of the
  // three events, in the order they were sent.
  front().clearEvaluated();
  delegate->willResignActive();
  delegate->didBecomeActive();
  delegate->willTerminate();
  EXPECT_EQ(front().evaluated(),
            (std::vector<std::string>{
                "if(window.zodWidget&&zodWidget.onSuspend!=null){zodWidget.onSuspend();}",
                "if(window.zodWidget&&zodWidget.onResume!=null){zodWidget.onResume();}",
                "if(window.zodWidget&&zodWidget.onTerminate!=null){zodWidget.onTerminate();}"}));
}

TEST_F(CorvaneDelegateTest, TerminationEmptiesTheTemporaryFolder) {
  delegate->didFinishLaunching({});
  writeFile(folder / "home" / "tmp" / "a.txt", "a");
  // A file in a subfolder shows that the folder is emptied with everything beneath it. The folder
  // itself must remain, as is_empty throws for a missing path.
  writeFile(folder / "home" / "tmp" / "sub" / "b.txt", "b");
  delegate->willTerminate();
  EXPECT_TRUE(std::filesystem::is_empty(folder / "home" / "tmp"));
}

TEST_F(CorvaneDelegateTest, PushTokensAreStoredAsBareHexDigits) {
  // Angle brackets and spaces are stripped before the token is stored. "<>" leaves no digits, and
  // then the token stored earlier is kept instead of being overwritten with an empty one.
  delegate->didRegisterForRemoteNotifications("<0a1b2c3d 4e5f6071 8293a4b5>");
  EXPECT_EQ(platform.settingsStore.values["deviceToken"], "0a1b2c3d4e5f60718293a4b5");
  delegate->didRegisterForRemoteNotifications("<>");
  EXPECT_EQ(platform.settingsStore.values["deviceToken"], "0a1b2c3d4e5f60718293a4b5");
}

TEST_F(CorvaneDelegateTest, PushPayloadsKeepOnlyTheirUserInfo) {
  int notified = 0;
  delegate->pushNotify = [&] { ++notified; };
  delegate->didFinishLaunching({});
  // Valid JSON without userInfo and text that is no JSON are both dropped: nothing is stored and
  // the callback stays silent.
  delegate->didReceiveRemoteNotification(R"({"aps":{"alert":"hi"}})");
  delegate->didReceiveRemoteNotification("not json");
  EXPECT_EQ(platform.settingsStore.values.count("pushData"), 0u);
  EXPECT_EQ(notified, 0);

  // Only the object under userInfo is stored, as JSON text of its own, and the callback runs once
  // for it.
  delegate->didReceiveRemoteNotification(R"({"aps":{"userInfo":{"id":7,"text":"新消息"}}})");
  EXPECT_EQ(platform.settingsStore.values["pushData"], R"({"id":7,"text":"新消息"})");
  EXPECT_EQ(notified, 1);
}

// Stands in for the payment library. It recognises a URL by the word "safepay" and answers with
// whatever the public fields hold, so a test can choose the code, the key and the outcome of the
// signature check separately. The apostrophe in the message is there to exercise script escaping.
class FakePayment : public PaymentUrlHandler {
 public:
  std::optional<PaymentResult> parse(const std::string& url) override {
    if (url.find("safepay") == std::string::npos)
      return std::nullopt;
    return PaymentResult{code, "data", "signature", "it's done"};
  }
  std::optional<std::string> getPayPublicRsaKey() override { return key; }
  bool verify(const std::string&, const std::string&, const std::string&) override { return valid; }
  int code = 9000;
  std::optional<std::string> key = "key";
  bool valid = true;
};

TEST_F(CorvaneDelegateTest, PaymentAnswersBecomeAStatusEvent) {
  FakePayment payment;
  delegate->setPaymentUrlHandler(&payment);
  delegate->didFinishLaunching({});
  struct Case {
    int code;
    std::optional<std::string> key;
    bool valid;
    int status;
  };
  // Code 9000 gives status 0 only if there is a key and the signature verifies; a failed check or
  // a missing key gives 3. Code 6001 gives 2 even though key and signature are good.
  for (const Case& c : {Case{9000, "key", true, 0}, Case{9000, "key", false, 3},
                        Case{9000, std::nullopt, true, 3}, Case{6001, "key", true, 2}}) {
    payment.code = c.code;
    payment.key = c.key;
    payment.valid = c.valid;
    front().clearEvaluated();
    EXPECT_TRUE(delegate->handleOpenURL("corvane://safepay/?result"));
    ASSERT_EQ(front().evaluated().size(), 1u);
    // The message goes into a quoted script string, so its apostrophe must arrive escaped, or it
    // would end the string early and break the call.
    EXPECT_EQ(front().evaluated()[0], "if(zodPay.onStatus!=null){zodPay.onStatus(" +
                                          std::to_string(c.status) + ",'it\\'s done');}");
  }
  // A URL the handler does not recognise must not produce a status event.
  front().clearEvaluated();
  delegate->handleOpenURL("corvane://elsewhere/");
  EXPECT_TRUE(front().evaluated().empty());
}

TEST_F(CorvaneDelegateTest, APaymentAnswerTakenByThePayersPathNeverReachesTheFrontPage) {
  FakePayment payment;
  delegate->setPaymentUrlHandler(&payment);
  std::vector<std::string> taken;
  // Returning true claims the URL. The handler set above would turn the first URL into a status
  // event, so an empty script list shows that a claimed URL never gets that far.
  delegate->setPaymentReturn([&](const std::string& url) {
    taken.push_back(url);
    return url.find("safepay") != std::string::npos;
  });
  delegate->didFinishLaunching({});
  front().clearEvaluated();
  EXPECT_TRUE(delegate->handleOpenURL("corvane://safepay/?result"));
  EXPECT_TRUE(front().evaluated().empty());
  // What the payment path does not take goes the old way.
  delegate->handleOpenURL("corvane://elsewhere/");
  // The callback is asked about both URLs, also about the one it then declines.
  EXPECT_EQ(taken, (std::vector<std::string>{"corvane://safepay/?result", "corvane://elsewhere/"}));
  EXPECT_TRUE(front().evaluated().empty());
}

// The archive holds 2 MiB of padding against a limit of 1 MiB. Its small config.xml comes first
// and would fit alone, so its absence shows that an archive over the limit leaves no partly
// unpacked widget behind.
TEST_F(CorvaneDelegateTest, TheWidgetManagerUnpacksWithinThePagesUnzipLimit) {
  ASSERT_TRUE(testing::writeTestArchive(
      folder / "Corvane.app" / "widget" / "hiQuorel.zip",
      {testing::TestEntry("config.xml", "<widget appId='hi' version='1.0'/>"),
       testing::TestEntry("padding.bin", std::string(2 * kMebibyte, 'x'))}));
  // The mode is set through a static function and outlives the fixture, so it is switched back
  // after the launch. Both it and the limit must be in place before launching, when the archive is
  // handled.
  BUtility::setQuorelDevMode("YES");
  delegate->services().archiveLimits.maxBytes = kMebibyte;

  ASSERT_TRUE(delegate->didFinishLaunching({}));
  BUtility::setQuorelDevMode("NO");

  EXPECT_FALSE(std::filesystem::exists(folder / "home" / "Documents" / "corvane" / "widgetapp" /
                                       "hiQuorel" / "config.xml"));
}

// Either an old system version or an old model is enough: 3.1.3 counts at once, 6.1 still counts
// on "iPod2,1", and 6.1 on "iPhone5,2" does not. The answer follows each change, so the profile is
// read on every call.
TEST_F(CorvaneDelegateTest, OldSystemsAreSingleTask) {
  // Not launched: the device facts must come from this test's platform.
  platform.profile.systemVersion = "3.1.3";
  EXPECT_TRUE(delegate->isSingleTask());
  platform.profile.systemVersion = "6.1";
  platform.profile.model = "iPod2,1";
  EXPECT_TRUE(delegate->isSingleTask());
  platform.profile.model = "iPhone5,2";
  EXPECT_FALSE(delegate->isSingleTask());
}

TEST_F(CorvaneDelegateTest, TheBundleInformationReachesTheWidgetManager) {
  writeFile(folder / "Corvane.app" / "Info.json",
            R"({"corvane_version": "3.2.1", "app_center_url": "http://apps.example/"})");
  ASSERT_TRUE(delegate->didFinishLaunching({}));
  WWidgetMgr* manager = delegate->mwWgtMgr();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->CorvaneVersion(), "3.2.1");
  const WidgetPtr login = manager->wgtDataByAppId(WWidgetMgr::kLoginAppId);
  ASSERT_NE(login, nullptr);
  // The configured address ends in a slash, yet the joined URL has only one before "oauth2".
  EXPECT_EQ(login->indexUrl, "http://apps.example/oauth2/getLoginList.do");
}

TEST_F(CorvaneDelegateTest, TheAdvertisementStepsAsideWhileTheAppCenterShows) {
  using namespace std::chrono_literals;
  // No server answers there: only the screen and the strip matter here.
  writeFile(folder / "Corvane.app" / "Info.json", R"({"app_center_url": "http://127.0.0.1:9"})");
  ASSERT_TRUE(delegate->didFinishLaunching({}));
  VAzazuzoController& ctrler = *delegate->meBrwCtrler();
  VAzazuzoMainFrame& frame = *ctrler.meBrwMainFrm();
  VAzazuzoView& page = *delegate->frontPage();
  // The page showed a bottom strip for 5 s every 10 s.
  auto ad = std::make_unique<VAzazuzoView>(delegate->services(), kViewAd);
  // The strip takes the lowest 50 points of a 320 by 480 screen, as 430 + 50 = 480.
  ad->initWithFrame({0, 430, 320, 50}, &ctrler, page.mwWgt, page.meBrwWnd, "", kViewAd);
  frame.setAdBrwView(std::move(ad));
  frame.mAdDisplayTime = 5;
  frame.mAdIntervalTime = 10;
  frame.scheduleAdDisplay();
  // The page keeps its own record of the strip, apart from the frame's timers. The request made on
  // closing is built from these values.
  page.mFlag |= kViewFlagShowsAd;
  page.mAdType = 2;
  page.mAdDisplayTime = 5;
  page.mAdIntervalTime = 10;

  // A callback that the launch must have installed; calling it empty would throw.
  ASSERT_TRUE(ctrler.openAppCenter);
  ctrler.openAppCenter(page);
  ASSERT_TRUE(platform.appCenterScreen.isShowing);
  EXPECT_TRUE(frame.meAdBrwView->hidden());
  EXPECT_FALSE(frame.hasAdDisplayTimer());
  EXPECT_FALSE(frame.hasAdIntervalTimer());
  // No timer brings it back over the screen.
  platform.loop.advance(30s);
  // Thirty seconds span three of the 10 s intervals, so a timer left running would have shown the
  // strip by now.
  EXPECT_TRUE(frame.meAdBrwView->hidden());

  // Closing asks the page for its strip again.
  front().clearEvaluated();
  ASSERT_TRUE(platform.appCenterScreen.events.back);
  platform.appCenterScreen.events.back();
  // The loop is advanced before looking for the script, so that work put off until after the close
  // has run.
  platform.loop.advance(10ms);
  const auto& evaluated = front().evaluated();
  // The first three arguments are the page's type 2, display time 5 and interval 10. The script is
  // searched for among all those evaluated, since closing may run others.
  EXPECT_NE(std::find(evaluated.begin(), evaluated.end(), "zodWindow.openAd('2','5','10','0')"),
            evaluated.end());
}

TEST_F(CorvaneDelegateTest, WithoutInformationFileThereIsNoEngineVersion) {
  ASSERT_TRUE(delegate->didFinishLaunching({}));
  // A missing Info.json does not stop the launch; the version is then absent, not an empty text.
  EXPECT_EQ(delegate->mwWgtMgr()->CorvaneVersion(), std::nullopt);
}

// The splash picture follows the bundle's start orientation and the kind of
// device: phones always show "Default", tablets the picture of their
// orientation.
TEST_F(CorvaneDelegateTest, TheStartImageFollowsTheOrientationAndTheDevice) {
  using platform::DeviceIdiom;
  struct Case {
    DeviceIdiom idiom;
    std::string orientation;  // empty: the key is not in the file
    std::string image;
  };
  const Case cases[] = {
      {DeviceIdiom::Phone, "UIInterfaceOrientationPortrait", "Default.png"},
      {DeviceIdiom::Phone, "UIInterfaceOrientationLandscapeLeft", "Default.png"},
      {DeviceIdiom::Tablet, "UIInterfaceOrientationPortrait", "Default-Portrait.png"},
      {DeviceIdiom::Tablet, "", "Default-Portrait.png"},
      {DeviceIdiom::Tablet, "UIInterfaceOrientationLandscapeLeft", "Default-Landscape.png"},
      {DeviceIdiom::Tablet, "UIInterfaceOrientationLandscapeRight", "Default-Landscape.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation + (c.idiom == DeviceIdiom::Tablet ? " tablet" : " phone"));
    // For the empty orientation the file is an empty object, which tests the missing key; a tablet
    // then falls back to the portrait picture.
    writeFile(
        folder / "Corvane.app" / "Info.json",
        c.orientation.empty() ? "{}" : R"({"UIInterfaceOrientation": ")" + c.orientation + "\"}");
    platform.profile.idiom = c.idiom;
    // Every case needs a new delegate, because the picture is chosen during launch and the
    // fixture's folder and platform are reused.
    delegate = std::make_unique<CorvaneDelegate>(
        platform, EngineFolders{folder / "home", folder / "Corvane.app"});
    ASSERT_TRUE(delegate->didFinishLaunching({}));
    const auto images = platform.viewTree.find(platform::test::TestViewNode::Kind::Image);
    // The view tree belongs to the shared platform, so finding exactly one image also shows that
    // the replaced delegate took its splash away with it.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->imagePath, (folder / "Corvane.app" / c.image).string());
  }
}

}  // namespace
}  // namespace corvane
