#include <gtest/gtest.h>

#include <vector>

#include "platform/test/TestViewTree.h"
#include "unit/plugins/window/WindowFixture.h"

namespace corvane::testing {
namespace {

using platform::Rect;
using platform::test::TestViewNode;

class ToastRotationTest : public WindowFixture {
 protected:
  // The frames of the boxes shown in the root window: the toast.
  std::vector<Rect> toastFrames() {
    std::vector<Rect> frames;
    for (TestViewNode* child : static_cast<TestViewNode*>(rootWindow().native())->children()) {
      if (child->kind == TestViewNode::Kind::Box && !child->hidden()) {
        frames.push_back(child->frame());
      }
    }
    return frames;
  }
};

TEST_F(ToastRotationTest, AToastIsPlacedAgainForTheTurnedScreenItsWidgetAllows) {
  rootView().mwWgt->orientation = 0x1 | 0x8;  // portrait and one landscape side
  call(rootView(), "toast", {"0", "9", "Saved", "0"});
  ASSERT_EQ(toastFrames().size(), 1u);

  platform.onDeviceOrientationChange(3);
  EXPECT_EQ(toastFrames(), (std::vector<Rect>{{360, 220, 120, 80}})) << "480 x 300, bottom right";

  platform.onDeviceOrientationChange(4);  // not allowed: the toast stays
  EXPECT_EQ(toastFrames(), (std::vector<Rect>{{360, 220, 120, 80}}));

  platform.onDeviceOrientationChange(1);
  EXPECT_EQ(toastFrames(), (std::vector<Rect>{{200, 380, 120, 80}})) << "320 x 460, bottom right";

  // A closed toast no longer follows the device.
  call(rootView(), "closeToast");
  platform.onDeviceOrientationChange(3);
  EXPECT_TRUE(toastFrames().empty());
}

TEST_F(ToastRotationTest, AToastKeepsItsPlaceOnAResizedWindow) {
  call(rootView(), "toast", {"0", "9", "Saved", "0"});
  platform.resizeScreen(500, 800);
  EXPECT_EQ(toastFrames(), (std::vector<Rect>{{380, 700, 120, 80}})) << "500 x 780, bottom right";
}

}  // namespace
}  // namespace corvane::testing
