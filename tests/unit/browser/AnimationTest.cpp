#include <chrono>

#include "browser/BAnimition.h"
#include "browser/VAzazuzoViewAnimition.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(BAnimitionTest, ClosingIdsUndoOpeningIds) {
  const std::vector<std::pair<int, int>> table = {
      {-1, 0}, {0, 0},   {1, 2},   {2, 1},   {3, 4},  {4, 3},  {5, 5},  {6, 7},  {7, 6},  {8, 0},
      {9, 14}, {10, 13}, {11, 16}, {12, 15}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0},
  };
  for (const auto& [id, reverse] : table) {
    EXPECT_EQ(BAnimition::ReverseAnimiId(id), reverse) << "id " << id;
    EXPECT_EQ(BAnimition::isMoveIn(id), id >= 9 && id <= 12) << "id " << id;
  }
}

class WindowAnimationTest : public BrowserFixture {};

// Whatever the transition, once it has run the new window lies in front,
// fills its container and is neither moved nor faded.
TEST_F(WindowAnimationTest, EveryTransitionEndsWithTheWindowInPlace) {
  start();
  web(rootView()).playPageLoad("file:///index.html");
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
    SCOPED_TRACE(id);
    VAzazuzoWindow& window = openWindow(rootContainer(), "w" + std::to_string(id), id);
    window.mOpenAnimiDuration = 0.3;
    web(*window.meBrwView).playPageLoad("file:///w.html");
    const bool animates = id >= 1 && id <= 16;
    EXPECT_EQ(rootContainer().isAnimating() || window.isAnimating(), animates);
    platform.loop.advance(100ms);
    if (animates) {
      const bool moved = !window.transform().isIdentity() || window.opacity() < 1 ||
                         window.frame().x != 0 || window.frame().y != 0;
      EXPECT_TRUE(moved) << "nothing happened mid-way";
    }
    platform.loop.advance(300ms);
    EXPECT_FALSE(rootContainer().isAnimating() || window.isAnimating());
    const auto& nodes =
        static_cast<platform::test::TestViewNode*>(rootContainer().native())->children();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.back(), window.native());
    EXPECT_TRUE(nodes.back()->transform().isIdentity());
    EXPECT_EQ(nodes.back()->opacity(), 1);
    EXPECT_EQ(nodes.back()->frame(), rootContainer().bounds());
    for (auto* other : nodes) {
      EXPECT_TRUE(other->transform().isIdentity());
    }
  }
}

TEST_F(WindowAnimationTest, TransformAnimationsComposeOntoTheViewsTransform) {
  start();
  VAzazuzoViewAnimition animation;
  animation.mDuration = 0.25;
  animation.addTransform(BAnimitionTransform::translation(10, 0, 0));
  animation.addTransform(BAnimitionTransform::translation(10, 0, 0));
  VAzazuzoView& view = rootView();
  animation.doAnimition(view);
  platform.loop.advance(100ms);
  EXPECT_GT(view.transform().m[12], 0);
  EXPECT_LT(view.transform().m[12], 20);
  platform.loop.advance(200ms);
  EXPECT_EQ(web(view).node().transform().m[12], 20);
  animation.doAnimition(view);
  platform.loop.advance(300ms);
  EXPECT_EQ(web(view).node().transform().m[12], 40);

  // Scale then translate: the translation is not scaled (the view's
  // transform goes first, each listed one after it).
  animation.clean();
  EXPECT_EQ(animation.mDuration, 0.2);
  EXPECT_EQ(animation.mCurve, 4);
  animation.addTransform(BAnimitionTransform::scale(2, 2, 1));
  animation.addTransform(BAnimitionTransform::translation(5, 0, 0));
  animation.doAnimition(view);
  platform.loop.advance(300ms);
  EXPECT_EQ(view.transform().m[0], 2);
  EXPECT_EQ(view.transform().m[12], 85);
}

}  // namespace
}  // namespace corvane::testing
