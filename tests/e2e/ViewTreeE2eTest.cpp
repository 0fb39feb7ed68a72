#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "platform/gtk/GtkNativeView.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

using platform::NativeView;
using platform::Rect;
using platform::Transform3D;

constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kNothing{0, 0, 0};  // the empty window is transparent black

struct Expected {
  int x;
  int y;
  Colour colour;
};

// Waits until the window shows every expected colour; GTK draws on its own
// frame clock, not when a property is set.
::testing::AssertionResult shows(const std::vector<Expected>& expected) {
  Screen screen;
  const bool seen = runUntil([&] {
    if (!screen.capture()) {
      return false;
    }
    for (const Expected& e : expected) {
      if (screen.at(e.x, e.y) != e.colour) {
        return false;
      }
    }
    return true;
  });
  if (seen) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure();
  for (const Expected& e : expected) {
    const auto got = screen.at(e.x, e.y);
    failure << "(" << e.x << "," << e.y << ") is "
            << (got ? std::to_string(got->r) + "," + std::to_string(got->g) + "," +
                          std::to_string(got->b)
                    : std::string("outside"))
            << "; ";
  }
  return failure;
}

std::string solidPng(const std::filesystem::path& folder, const std::string& name, Colour colour) {
  constexpr int kSide = 8;
  std::vector<guint8> data;
  for (int i = 0; i < kSide * kSide; ++i) {
    data.insert(data.end(), {colour.r, colour.g, colour.b, 255});
  }
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GdkTexture* texture = gdk_memory_texture_new(kSide, kSide, GDK_MEMORY_R8G8B8A8, bytes, kSide * 4);
  const std::string path = (folder / name).string();
  EXPECT_TRUE(gdk_texture_save_to_png(texture, path.c_str()));
  g_object_unref(texture);
  g_bytes_unref(bytes);
  return path;
}

Transform3D translation(double x, double y) {
  Transform3D t;
  t.m[12] = x;
  t.m[13] = y;
  return t;
}

Transform3D scale(double factor) {
  Transform3D t;
  t.m[0] = factor;
  t.m[5] = factor;
  return t;
}

Transform3D quarterTurn() {
  Transform3D t;
  t.m[0] = 0;
  t.m[1] = 1;
  t.m[4] = -1;
  t.m[5] = 0;
  return t;
}

class ViewTree : public ::testing::Test {
 protected:
  void SetUp() override {
    views = gtkPlatform().views();
    ASSERT_NE(views, nullptr);
    redPng = solidPng(folder.path(), "red.png", kRed);
    bluePng = solidPng(folder.path(), "blue.png", kBlue);
    gtkPlatform().nativeWindow().present();
  }

  testing::TempDir folder;
  platform::ViewFactory* views = nullptr;
  std::string redPng;
  std::string bluePng;
};

TEST_F(ViewTree, ChildrenAreDrawnAtTheirFramesInsideTheirContainerAndClippedToIt) {
  auto container = views->createContainer();
  auto red = views->createImageView(redPng);
  auto blue = views->createImageView(bluePng);
  container->setFrame(Rect{20, 40, 200, 200});
  red->setFrame(Rect{10, 10, 50, 50});
  // Half of it lies beyond the container's right edge.
  blue->setFrame(Rect{150, 100, 100, 50});
  container->addChild(*red);
  container->addChild(*blue);
  views->rootView().addChild(*container);
  EXPECT_EQ(red->parent(), container.get());
  EXPECT_EQ(container->parent(), &views->rootView());

  EXPECT_TRUE(shows({{35, 55, kRed},
                     {75, 95, kRed},
                     {85, 105, kNothing},
                     {15, 55, kNothing},
                     {210, 160, kBlue},
                     {230, 160, kNothing}}));

  // Moving the container moves what it holds.
  container->setFrame(Rect{120, 240, 200, 200});
  EXPECT_TRUE(shows({{135, 255, kRed}, {35, 55, kNothing}}));

  // A destroyed child leaves its container by itself.
  red.reset();
  EXPECT_TRUE(shows({{135, 255, kNothing}, {310, 360, kBlue}}));

  // A destroyed container lets go of its children, which can be placed again.
  container.reset();
  EXPECT_EQ(blue->parent(), nullptr);
  EXPECT_TRUE(shows({{310, 360, kNothing}}));
  views->rootView().addChild(*blue);
  EXPECT_TRUE(shows({{200, 120, kBlue}}));
}

TEST_F(ViewTree, TransformsTurnTheViewAboutItsCentreAndKeepItsFrame) {
  auto red = views->createImageView(redPng);
  views->rootView().addChild(*red);

  struct Case {
    const char* name;
    Rect frame;
    Transform3D transform;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"none", Rect{100, 100, 40, 40}, Transform3D{}, {{120, 120, kRed}, {85, 85, kNothing}}},
      {"translation",
       Rect{100, 100, 40, 40},
       translation(100, 50),
       {{220, 170, kRed}, {120, 120, kNothing}}},
      {"scale about the centre",
       Rect{100, 100, 40, 40},
       scale(2),
       {{85, 85, kRed}, {155, 155, kRed}, {75, 120, kNothing}}},
      {"quarter turn about the centre",
       Rect{100, 100, 100, 20},
       quarterTurn(),
       {{150, 65, kRed}, {150, 155, kRed}, {105, 110, kNothing}, {195, 110, kNothing}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    red->setFrame(c.frame);
    red->setTransform(c.transform);
    EXPECT_EQ(red->transform(), c.transform);
    EXPECT_EQ(red->frame(), c.frame);
    EXPECT_TRUE(shows(c.expected));
  }
}

TEST_F(ViewTree, TransparentAndHiddenViewsAreNotDrawn) {
  auto red = views->createImageView(redPng);
  red->setFrame(Rect{0, 0, 100, 100});
  views->rootView().addChild(*red);
  ASSERT_TRUE(shows({{50, 50, kRed}}));

  red->setOpacity(0);
  EXPECT_TRUE(shows({{50, 50, kNothing}}));
  red->setOpacity(1);
  ASSERT_TRUE(shows({{50, 50, kRed}}));

  red->setHidden(true);
  EXPECT_TRUE(red->hidden());
  EXPECT_TRUE(shows({{50, 50, kNothing}}));
  red->setHidden(false);
  EXPECT_TRUE(shows({{50, 50, kRed}}));
}

TEST_F(ViewTree, ChildOrderDecidesWhichViewIsOnTop) {
  auto container = views->createContainer();
  container->setFrame(Rect{0, 0, 320, 480});
  auto red = views->createImageView(redPng);
  auto blue = views->createImageView(bluePng);
  auto backdrop = views->createImageView(redPng);
  red->setFrame(Rect{0, 0, 100, 100});
  blue->setFrame(Rect{50, 50, 100, 100});
  backdrop->setFrame(Rect{0, 200, 50, 50});
  views->rootView().addChild(*container);
  container->addChild(*red);
  container->addChild(*blue);
  const int cx = 75;  // where the two overlap
  const int cy = 75;
  EXPECT_TRUE(shows({{cx, cy, kBlue}}));

  container->bringChildToFront(*red);
  EXPECT_TRUE(shows({{cx, cy, kRed}}));
  container->sendChildToBack(*red);
  EXPECT_TRUE(shows({{cx, cy, kBlue}}));
  container->insertChild(*red, 1);
  EXPECT_TRUE(shows({{cx, cy, kRed}}));
  container->insertChild(*blue, 5);  // past the end: on top
  EXPECT_TRUE(shows({{cx, cy, kBlue}}));
  // Adding a child again moves it on top.
  container->addChild(*red);
  EXPECT_TRUE(shows({{cx, cy, kRed}}));
  // A third child inserted at the bottom does not change the other two.
  container->insertChild(*backdrop, 0);
  EXPECT_TRUE(shows({{cx, cy, kRed}, {25, 225, kRed}}));

  container->removeChild(*red);
  EXPECT_EQ(red->parent(), nullptr);
  EXPECT_TRUE(shows({{cx, cy, kBlue}, {25, 25, kNothing}}));

  // A view cannot be placed inside itself or its own descendants.
  blue->addChild(*container);
  EXPECT_EQ(container->parent(), &views->rootView());
}

TEST_F(ViewTree, WebViewNodeShowsThePageAndGoesWithTheView) {
  RecordedView page;
  ASSERT_TRUE(page.loadAndWait("<body style='margin:0;background:#0000ff'></body>",
                               "file:///corvane-e2e/blue.html"));
  NativeView& node = views->viewOf(*page.view);
  EXPECT_EQ(&views->viewOf(*page.view), &node);

  auto container = views->createContainer();
  container->setFrame(Rect{100, 100, 200, 200});
  node.setFrame(Rect{10, 10, 50, 50});
  container->addChild(node);
  views->rootView().addChild(*container);
  EXPECT_TRUE(shows({{135, 135, kBlue}, {170, 170, kNothing}}));

  // The window's own placing works on the same node.
  gtkPlatform().window().setFrame(*page.view, Rect{0, 0, 100, 100});
  EXPECT_TRUE(shows({{170, 170, kBlue}}));

  page.view.reset();
  EXPECT_TRUE(shows({{170, 170, kNothing}}));
}

TEST_F(ViewTree, LabelDrawsItsTextInItsColour) {
  platform::LabelStyle style;
  style.fontSize = 40;
  style.weight = platform::TextWeight::Bold;
  style.color = {0, 0, 1, 1};
  auto label = views->createLabel("MMMM", style);
  label->setFrame(Rect{0, 0, 200, 60});
  views->rootView().addChild(*label);

  Screen screen;
  auto countBlue = [&] {
    int count = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 200; ++x) {
        const auto c = screen.at(x, y);
        count += c && c->b > 200 && c->r < 60 && c->g < 60;
      }
    }
    return count;
  };
  // Thick letters: hundreds of pixels in the text's colour.
  EXPECT_TRUE(runUntil([&] { return screen.capture() && countBlue() > 300; }));
  label->setFrame(Rect{0, 300, 200, 60});
  EXPECT_TRUE(runUntil([&] { return screen.capture() && countBlue() == 0; }));
}

// Pointer input cannot be sent to a GTK 4 window from inside the program,
// so these drive the button's drag gesture through its signals: what GTK
// emits for a press, the movements and the release.
class ImageButtonGesture {
 public:
  explicit ImageButtonGesture(NativeView& button) {
    GtkWidget* picture = dynamic_cast<platform::gtk::GtkNativeView&>(button).content();
    GListModel* controllers = gtk_widget_observe_controllers(picture);
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !gesture_; ++i) {
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_GESTURE_DRAG(controller)) {
        gesture_ = controller;
      }
      g_object_unref(controller);
    }
    g_object_unref(controllers);
  }
  bool found() const { return gesture_ != nullptr; }
  void press() { g_signal_emit_by_name(gesture_, "drag-begin", 10.0, 10.0); }
  void move(double x, double y) { g_signal_emit_by_name(gesture_, "drag-update", x, y); }
  void release(double x, double y) { g_signal_emit_by_name(gesture_, "drag-end", x, y); }

 private:
  GObject* gesture_ = nullptr;  // owned by the picture
};

TEST_F(ViewTree, ImageButtonTellsATapFromADrag) {
  int taps = 0;
  std::vector<std::pair<double, double>> drags;
  auto button = views->createImageButton(
      redPng, [&] { ++taps; }, [&](double dx, double dy) { drags.emplace_back(dx, dy); });
  button->setFrame(Rect{0, 0, 60, 60});
  views->rootView().addChild(*button);
  EXPECT_TRUE(shows({{30, 30, kRed}}));

  ImageButtonGesture gesture(*button);
  ASSERT_TRUE(gesture.found());

  // A press with a tremble below the drag threshold is still a tap.
  gesture.press();
  gesture.move(1, 1);
  gesture.release(1, 1);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(drags.empty());

  // Past the threshold every movement is reported once, as a step.
  gesture.press();
  gesture.move(2, 0);
  gesture.move(30, 10);
  gesture.move(35, 4);
  gesture.release(40, 4);
  EXPECT_EQ(taps, 1);
  const std::vector<std::pair<double, double>> steps = {{30, 10}, {5, -6}, {5, 0}};
  EXPECT_EQ(drags, steps);

  // The next press starts afresh.
  drags.clear();
  gesture.press();
  gesture.release(0, 0);
  EXPECT_EQ(taps, 2);
  EXPECT_TRUE(drags.empty());

  // A tap may close the button itself.
  std::unique_ptr<NativeView> closing;
  closing = views->createImageButton(
      bluePng, [&] { closing.reset(); }, nullptr);
  ImageButtonGesture closingGesture(*closing);
  ASSERT_TRUE(closingGesture.found());
  closingGesture.press();
  closingGesture.release(0, 0);
  EXPECT_EQ(closing, nullptr);
}

// Finds the window's shortcut for `accelerator` and runs its action, as a
// key press would.
bool pressShortcut(const char* accelerator) {
  GtkWidget* window = GTK_WIDGET(gtkPlatform().nativeWindow().gtkWindow());
  GListModel* controllers = gtk_widget_observe_controllers(window);
  bool ran = false;
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !ran; ++i) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
      auto* shortcuts = G_LIST_MODEL(controller);
      for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !ran; ++j) {
        auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
        char* trigger = gtk_shortcut_trigger_to_string(gtk_shortcut_get_trigger(shortcut));
        if (g_str_equal(trigger, accelerator)) {
          ran = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                                             GTK_SHORTCUT_ACTION_EXCLUSIVE, window, nullptr);
        }
        g_free(trigger);
        g_object_unref(shortcut);
      }
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return ran;
}

TEST(GtkPlatformRotation, TurningTheDeviceSwapsTheScreenAndTellsTheEngine) {
  auto& platform = gtkPlatform();
  auto& window = platform.nativeWindow();
  window.present();
  std::vector<int> heard;
  platform.onDeviceOrientationChange = [&](int orientation) { heard.push_back(orientation); };
  const Rect portrait{0, 0, 320, 480};
  const Rect landscape{0, 0, 480, 320};
  ASSERT_EQ(platform.orientation(), 1);
  ASSERT_EQ(window.bounds(), portrait);

  platform.rotate(3);
  EXPECT_EQ(window.bounds(), landscape);
  EXPECT_EQ(platform.views()->rootView().frame(), landscape);
  Screen screen;
  EXPECT_TRUE(runUntil(
      [&] { return screen.capture() && screen.width() == 480 && screen.height() == 320; }));

  // Upside down is portrait again; the same orientation or a value outside
  // 1 to 4 changes nothing and is not reported.
  platform.rotate(2);
  platform.rotate(2);
  platform.rotate(0);
  platform.rotate(5);
  EXPECT_EQ(window.bounds(), portrait);
  EXPECT_TRUE(runUntil(
      [&] { return screen.capture() && screen.width() == 320 && screen.height() == 480; }));
  EXPECT_EQ(heard, (std::vector<int>{3, 2}));

  // Clockwise from upside down: home button on the right, then at the
  // bottom, then on the left; the keys turn it either way.
  heard.clear();
  platform.rotateClockwise();
  platform.rotateClockwise();
  platform.rotateClockwise();
  EXPECT_EQ(window.bounds(), landscape);
  ASSERT_TRUE(pressShortcut("<Control>Left"));
  ASSERT_TRUE(pressShortcut("<Control>Right"));
  platform.rotateCounterClockwise();
  EXPECT_EQ(heard, (std::vector<int>{3, 1, 4, 1, 4, 1}));
  EXPECT_EQ(window.bounds(), portrait);
  platform.onDeviceOrientationChange = nullptr;
}

}  // namespace
}  // namespace corvane::e2e
