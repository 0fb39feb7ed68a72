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
    VAzazuzoWindow& old = *rootContainer().aboveWindow();
    VAzazuzoWindow& window = openWindow(rootContainer(), "w" + std::to_string(id), id);
    window.mOpenAnimiDuration = 0.3;
    web(*window.meBrwView).playPageLoad("file:///w.html");
    const bool animates = id >= 1 && id <= 16;
    EXPECT_EQ(rootContainer().isAnimating() || window.isAnimating(), animates);
    platform.loop.advance(100ms);
    if (animates) {
      const bool moved = !window.transform().isIdentity() || window.opacity() < 1 ||
                         window.frame().x != 0 || window.frame().y != 0 ||
                         !old.transform().isIdentity();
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

enum class Side { InPlace, Left, Right, Top, Bottom };

const char* nameOf(Side side) {
  switch (side) {
    case Side::InPlace:
      return "in place";
    case Side::Left:
      return "left";
    case Side::Right:
      return "right";
    case Side::Top:
      return "top";
    case Side::Bottom:
      return "bottom";
  }
  return "?";
}

// Which side of its place a window stands on, on the screen (y grows
// downwards): its frame's offset in the container plus its transform's
// translation.
Side sideOf(const VAzazuzoWindow& window) {
  const double x = window.frame().x + window.transform().m[12];
  const double y = window.frame().y + window.transform().m[13];
  constexpr double kNoMove = 1;
  if (x < -kNoMove) {
    return Side::Left;
  }
  if (x > kNoMove) {
    return Side::Right;
  }
  if (y < -kNoMove) {
    return Side::Top;
  }
  if (y > kNoMove) {
    return Side::Bottom;
  }
  return Side::InPlace;
}

constexpr auto kHalfway = 500ms;
constexpr double kOneSecond = 1.0;

// Halfway through each transition, the new window is still on the side it
// comes from and the old one already on the side it leaves to. Push, move in
// and reveal move along the side their id names; the slides (9-12) move the
// window itself. Vertical sides follow the slide table: 11 comes from the
// top, 12 from the bottom, and the transitions named "from bottom" (3, 15)
// start at the top of the screen like 11 does.
TEST_F(WindowAnimationTest, EachTransitionMovesTheWindowsFromAndToItsSides) {
  struct Case {
    int id;
    Side newFrom;
    Side oldTo;
  };
  const std::vector<Case> cases = {
      {1, Side::Left, Side::Right},      {2, Side::Right, Side::Left},
      {3, Side::Top, Side::Bottom},      {4, Side::Bottom, Side::Top},
      {5, Side::InPlace, Side::InPlace}, {6, Side::InPlace, Side::InPlace},
      {7, Side::InPlace, Side::InPlace}, {8, Side::InPlace, Side::InPlace},
      {9, Side::Left, Side::InPlace},    {10, Side::Right, Side::InPlace},
      {11, Side::Top, Side::InPlace},    {12, Side::Bottom, Side::InPlace},
      {13, Side::InPlace, Side::Right},  {14, Side::InPlace, Side::Left},
      {15, Side::InPlace, Side::Bottom}, {16, Side::InPlace, Side::Top},
  };
  start();
  web(rootView()).playPageLoad("file:///index.html");
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    VAzazuzoWindow& old = *rootContainer().aboveWindow();
    VAzazuzoWindow& window = openWindow(rootContainer(), "w" + std::to_string(c.id), c.id);
    window.mOpenAnimiDuration = kOneSecond;
    web(*window.meBrwView).playPageLoad("file:///w.html");
    platform.loop.advance(kHalfway);
    EXPECT_STREQ(nameOf(sideOf(window)), nameOf(c.newFrom));
    EXPECT_STREQ(nameOf(sideOf(old)), nameOf(c.oldTo));
    const bool reveal = c.id >= 13;
    const auto& shown =
        static_cast<platform::test::TestViewNode*>(rootContainer().native())->children();
    // A reveal uncovers the new window: the old one is drawn over it until
    // it has gone; every other transition draws the new one in front.
    EXPECT_EQ(shown.back(), reveal ? old.native() : window.native());
    EXPECT_EQ(rootContainer().aboveWindow(), &window);
    platform.loop.advance(1s);
    EXPECT_EQ(shown.back(), window.native());
  }
}

// Closing with the reverse of the opening id sends the closing window back
// to the side it came in from. The closing window leaves over the window
// behind it, which the transition brings in.
TEST_F(WindowAnimationTest, TheReverseIdSendsAWindowBackWhereItCameFrom) {
  start();
  web(rootView()).playPageLoad("file:///index.html");
  for (int id : {1, 2, 3, 4, 9, 10, 11, 12}) {
    SCOPED_TRACE("id " + std::to_string(id));
    VAzazuzoWindow& behind = *rootContainer().aboveWindow();
    VAzazuzoWindow& window = openWindow(rootContainer(), "w" + std::to_string(id), id);
    window.mOpenAnimiDuration = kOneSecond;
    web(*window.meBrwView).playPageLoad("file:///w.html");
    platform.loop.advance(kHalfway);
    const Side cameFrom = sideOf(window);
    ASSERT_NE(cameFrom, Side::InPlace);
    platform.loop.advance(1s);

    rootContainer().bringSubviewToFront(behind);
    BAnimition::SwapAnimationWithView(rootContainer(), BAnimition::ReverseAnimiId(id), kOneSecond);
    platform.loop.advance(kHalfway);
    EXPECT_STREQ(nameOf(sideOf(window)), nameOf(cameFrom));
    platform.loop.advance(1s);
    rootContainer().destroyWindow(window);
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
