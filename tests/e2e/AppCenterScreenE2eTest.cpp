// The app-center screen as GTK draws it, read back from the window's
// pictures.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

#include "E2eSupport.h"
#include "platform/gtk/GtkNativeWindow.h"

namespace corvane::e2e {
namespace {

// Looks up the activity indicator by its widget name, then compares the captured pixels inside its
// bounds with the bar's colour, so one differing pixel counts as drawn. Each check waits for a
// frame after the last change, because it reads pixels and not widget state.
constexpr Colour kBar{0x2b, 0x5f, 0x9e};

// Depth first, starting with `root` itself: the first match wins, and null means no widget has the
// name.
GtkWidget* findNamed(GtkWidget* root, const char* name) {
  if (std::strcmp(gtk_widget_get_name(root), name) == 0)
    return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findNamed(child, name))
      return found;
  }
  return nullptr;
}

// Whether anything but the bar's own colour shows within `widget`.
bool drawsOverTheBar(GtkWidget* widget) {
  auto& window = gtkPlatform().nativeWindow();
  graphene_rect_t bounds;
  // Bounds come out relative to the container, and the capture is indexed with those same
  // coordinates.
  if (!gtk_widget_compute_bounds(widget, window.container(), &bounds))
    return false;
  Screen screen;
  if (!screen.capture())
    return false;
  // Fractional edges count as covered: origin 10.5 with height 4 scans rows 10 to 14.
  for (int y = static_cast<int>(bounds.origin.y); y < bounds.origin.y + bounds.size.height; ++y) {
    for (int x = static_cast<int>(bounds.origin.x); x < bounds.origin.x + bounds.size.width; ++x) {
      if (screen.at(x, y) != kBar)
        return true;
    }
  }
  return false;
}

TEST(AppCenterScreen, TheNetworkIndicatorTurnsBesideTheTitleOnlyWhileTheServerIsAsked) {
  auto& window = gtkPlatform().nativeWindow();
  platform::AppCenterUi* ui = gtkPlatform().appCenterUi();
  ASSERT_NE(ui, nullptr);
  window.present();
  ui->show({});
  ui->setNetworkActivity(true);
  waitForFrame();
  GtkWidget* indicator = findNamed(window.container(), "appcenter-activity");
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(drawsOverTheBar(indicator));

  ui->setNetworkActivity(false);
  waitForFrame();
  EXPECT_FALSE(drawsOverTheBar(indicator));

  // A screen shown again keeps what it was last told.
  ui->setNetworkActivity(true);
  ui->hide();
  ui->show({});
  waitForFrame();
  // Looked up afresh, so the check doesn't rely on the pointer from before hide().
  indicator = findNamed(window.container(), "appcenter-activity");
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(drawsOverTheBar(indicator));
  ui->setNetworkActivity(false);
  ui->hide();
}

}  // namespace
}  // namespace corvane::e2e
