/*
 * Drives the page call zodWindow.statusBarNotification inside a started application and checks the
 * red strip, its sound, the queue of waiting texts and the hold on screen rotation. notify plays
 * the command as if the root page had sent it, and shown and sounds read the result back from the
 * test platform's view tree and sound box. The tests advance the platform's loop by hand, so the
 * five seconds of a notice can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "browser/BStatusBarWindow.h"
#include "plugins/window/EUExWindow.h"
#include "support/PluginHarness.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::test::TestViewNode;
using testing::BrowserFixture;

class StatusBarNoticeTest : public BrowserFixture {
 protected:
  // The plugin class is registered before start() so that it is known by the time the root page
  // loads and sends commands.
  StatusBarNoticeTest() {
    registry.registerClass<EUExWindow>("EUExWindow");
    start();
    web(rootView()).playPageLoad("file:///index.html");
  }

  void notify(const std::string& text) {
    web(rootView())
        .playCommand(
            testing::commandUrl("zodWindow", "statusBarNotification", {"", text}).substr(6));
  }

  VAzazuzoMainFrame& frame() { return *ctrler->meBrwMainFrm(); }
  // The notice's text while it shows; empty when it does not.
  std::string shown() {
    BStatusBarWindow* strip = frame().mSBWnd.get();
    // A strip that was never made and one that is hidden both read as empty. A visible strip
    // without a visible label gives "(no label)" instead, so a test that expects no notice cannot
    // pass on a blank strip.
    if (strip == nullptr || strip->hidden()) {
      return {};
    }
    for (const TestViewNode* label : platform.viewTree.find(TestViewNode::Kind::Label)) {
      if (label->parent() == strip->native() && label->isShownUnder(platform.viewTree.root())) {
        return label->text;
      }
    }
    return "(no label)";
  }
  size_t sounds() const { return platform.soundBox.played.size(); }
};

TEST_F(StatusBarNoticeTest, TheNoticeShowsRedOverTheStatusBarWithItsSound) {
  notify("New mail");
  EXPECT_EQ(shown(), "New mail");
  const auto& strip = static_cast<TestViewNode&>(*frame().mSBWnd->native());
  EXPECT_EQ(strip.frame(), (platform::Rect{0, 0, 320, 20}));
  EXPECT_EQ(strip.boxStyle.color, (std::array<double, 4>{1, 0, 0, 1}));
  ASSERT_EQ(sounds(), 1u);
  EXPECT_TRUE(platform.soundBox.played[0].ends_with("/sound/collision.wav"));
  EXPECT_TRUE(frame().mSBWndVisible);

  platform.loop.advance(5s);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(frame().mSBWndVisible);
}

// While a notice shows, later texts wait and follow 5 seconds apart, each
// with its sound; a text after the strip went shows at once.
TEST_F(StatusBarNoticeTest, NoticesArrivingMeanwhileAreQueued) {
  notify("first");
  platform.loop.advance(1s);
  notify("second");
  notify("third");
  EXPECT_EQ(shown(), "first");
  EXPECT_EQ(sounds(), 1u);

  // 1 s and 3999 ms make 4999 ms since "first" appeared, so the next millisecond completes its
  // five seconds. Texts that arrive meanwhile do not restart that time.
  platform.loop.advance(3999ms);
  EXPECT_EQ(shown(), "first");
  platform.loop.advance(1ms);
  EXPECT_EQ(shown(), "second");
  EXPECT_EQ(sounds(), 2u);
  platform.loop.advance(5s);
  EXPECT_EQ(shown(), "third");
  platform.loop.advance(5s);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(sounds(), 3u);

  notify("fourth");
  EXPECT_EQ(shown(), "fourth");
  EXPECT_EQ(sounds(), 4u);
}

TEST_F(StatusBarNoticeTest, ANoticeAfterTheScreenTurnedIsDropped) {
  notify("portrait");
  platform.loop.advance(5s);
  rootContainer().mwWgt->orientation = 0x1 | 0x8;
  platform.onDeviceOrientationChange(3);
  ASSERT_EQ(ctrler->statusBarOrientation(), 3);
  // The count stays at the 1 of the portrait notice, so a dropped notice is silent as well as
  // unseen.
  notify("landscape");
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(sounds(), 1u);
}

TEST_F(StatusBarNoticeTest, TheScreenDoesNotTurnWhileTheNoticeShows) {
  rootContainer().mwWgt->orientation = 0x1 | 0x8;
  notify("hold still");
  // The widget's mask allows orientation 3, as the same question shows once the notice has gone,
  // so this refusal comes from the notice alone.
  EXPECT_FALSE(ctrler->shouldAutorotateToInterfaceOrientation(3));
  platform.loop.advance(5s);
  EXPECT_TRUE(ctrler->shouldAutorotateToInterfaceOrientation(3));
}

}  // namespace
}  // namespace corvane
