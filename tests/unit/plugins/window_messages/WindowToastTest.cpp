/*
 * Checks the toasts a page shows with zodWindow.toast: where they stand, what they contain and
 * when they go. The plugin puts the toast into the page's window, so the fixture places the
 * harness's view in a real window and finds toasts as the visible boxes among that window's
 * children. Durations run on the platform's loop, which the tests advance by hand. A window has
 * one toast at a time, and a new toast, closeToast or a new page removes the current one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "browser/BToastView.h"
#include "browser/VAzazuzoWindow.h"
#include "plugins/window/EUExWindow.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::Rect;
using platform::test::TestViewNode;
using testing::PluginHarness;

// A page view in a 320 x 460 window, as on a phone under its status bar.
class WindowToastTest : public ::testing::Test {
 protected:
  WindowToastTest() {
    harness.registerPlugin<EUExWindow>("EUExWindow");
    // The view needs both links: its place in the window's view tree and the meBrwWnd pointer to
    // the window.
    window.addSubview(*harness.view);
    harness.view->meBrwWnd = &window;
  }
  // Members are destroyed in reverse order, so the window goes before the harness that owns the
  // view. The view is therefore taken out while both still exist.
  ~WindowToastTest() override { harness.view->removeFromSuperview(); }

  // The toasts on screen: boxes in the window.
  std::vector<TestViewNode*> toasts() {
    std::vector<TestViewNode*> shown;
    for (TestViewNode* child : static_cast<TestViewNode*>(window.native())->children()) {
      if (child->kind == TestViewNode::Kind::Box && !child->hidden()) {
        shown.push_back(child);
      }
    }
    return shown;
  }
  // The texts of the labels inside `node`.
  static std::vector<std::string> textsIn(const TestViewNode& node) {
    std::vector<std::string> texts;
    for (const TestViewNode* child : node.children()) {
      if (child->kind == TestViewNode::Kind::Label) {
        texts.push_back(child->text);
      }
    }
    return texts;
  }

  PluginHarness harness;
  VAzazuzoWindow window{*harness.services.viewHost, {0, 0, 320, 460}, nullptr, nullptr, "root"};
};

TEST_F(WindowToastTest, TheNinePlacesOfAPhoneWindow) {
  struct Case {
    std::string place;
    Rect frame;
  };
  // A toast is 120 x 80. Columns start at 0, (320 - 120) / 2 = 100 and 320 - 120 = 200, rows at 0,
  // (460 - 80) / 2 = 190 and 460 - 80 = 380. Places outside 1 to 9, and an empty one, fall back to
  // the centre, the same as 5.
  const std::vector<Case> cases = {
      {"1", {0, 0, 120, 80}},      {"2", {100, 0, 120, 80}},   {"3", {200, 0, 120, 80}},
      {"4", {0, 190, 120, 80}},    {"5", {100, 190, 120, 80}}, {"6", {200, 190, 120, 80}},
      {"7", {0, 380, 120, 80}},    {"8", {100, 380, 120, 80}}, {"9", {200, 380, 120, 80}},
      {"12", {100, 190, 120, 80}}, {"", {100, 190, 120, 80}},  {"0", {100, 190, 120, 80}},
  };
  for (const Case& c : cases) {
    harness.call("zodWindow", "toast", {"0", c.place, "Saved", "0"});
    const auto shown = toasts();
    // The toast of the previous round was never closed, so a count of 1 also shows that each call
    // replaces it.
    ASSERT_EQ(shown.size(), 1u) << "place " << c.place;
    EXPECT_EQ(shown[0]->frame(), c.frame) << "place " << c.place;
    EXPECT_EQ(textsIn(*shown[0]), std::vector<std::string>{"Saved"});
  }
}

TEST_F(WindowToastTest, ATabletToastIsTwiceAsLarge) {
  // Place 9 is the bottom right corner: x is 768 - 240 = 528 and y is 1004 - 160 = 844.
  EXPECT_EQ(BToastView::viewRectWithPos(9, 768, 1004, platform::DeviceIdiom::Tablet),
            (Rect{528, 844, 240, 160}));
}

TEST_F(WindowToastTest, KindOneSpinsAboveItsText) {
  harness.call("zodWindow", "toast", {"1", "5", "Loading", ""});
  const auto shown = toasts();
  ASSERT_EQ(shown.size(), 1u);
  const auto& children = shown[0]->children();
  ASSERT_EQ(children.size(), 2u);
  const TestViewNode* spinner = children[0];
  const TestViewNode* label = children[1];
  EXPECT_EQ(spinner->kind, TestViewNode::Kind::Activity);
  EXPECT_EQ(label->text, "Loading");
  // The text takes the lower half of the 80-point box. The spinner's centre must lie above that
  // half and on the box's middle line, 120 / 2 = 60.
  EXPECT_EQ(label->frame(), (Rect{0, 40, 120, 40}));
  const Rect spin = spinner->frame();
  EXPECT_DOUBLE_EQ(spin.x + spin.width / 2, 60);
  EXPECT_LT(spin.y + spin.height / 2, label->frame().y);
}

TEST_F(WindowToastTest, TheToastGoesAfterItsDurationOrStaysUntilClosed) {
  harness.call("zodWindow", "toast", {"0", "9", "Brief", "1500"});
  harness.platform.loop.advance(1499ms);
  EXPECT_EQ(toasts().size(), 1u);
  harness.platform.loop.advance(1ms);
  EXPECT_TRUE(toasts().empty());

  // Zero, an empty string and a negative number all mean no time limit, so even an hour changes
  // nothing and only closeToast ends the toast.
  for (const std::string& duration : {std::string("0"), std::string(""), std::string("-5")}) {
    harness.call("zodWindow", "toast", {"0", "9", "Stays", duration});
    harness.platform.loop.advance(1h);
    EXPECT_EQ(toasts().size(), 1u) << duration;
    harness.call("zodWindow", "closeToast");
    EXPECT_TRUE(toasts().empty()) << duration;
  }
}

// A second toast replaces the first, and the first one's timer does not
// take the second away.
TEST_F(WindowToastTest, ASecondToastReplacesTheFirstAndItsTimer) {
  harness.call("zodWindow", "toast", {"0", "1", "First", "1000"});
  harness.call("zodWindow", "toast", {"0", "3", "Second", "0"});
  // Two seconds go well past the 1000 ms of the first toast, so a timer left running would have
  // fired by now.
  harness.platform.loop.advance(2s);
  const auto shown = toasts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(textsIn(*shown[0]), std::vector<std::string>{"Second"});
}

TEST_F(WindowToastTest, ANewPageClosesTheToast) {
  harness.call("zodWindow", "toast", {"0", "5", "Old page", "0"});
  harness.loadPage("file:///next.html");
  EXPECT_TRUE(toasts().empty());
}

}  // namespace
}  // namespace corvane
