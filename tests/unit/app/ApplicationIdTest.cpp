/*
 * Checks how a widget's appId and home path become an application id that GLib accepts. The appId
 * is read from config.xml and turned into an id, and a home can store an id and give it back
 * later. The last argument of applicationIdForWidget decides whether the home path takes part in
 * the id.
 */
#include "app/ApplicationId.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

TEST(ApplicationId, EveryAppIdGivesAnIdTheDesktopAccepts) {
  struct Case {
    std::string appId;
    std::string expected;
  };
  // An appId that is already a valid dotted id stays as it is. The others get a prefix ending in
  // "w", and characters other than letters and digits become underscores. This works per byte, so
  // two Chinese characters of three bytes each give six underscores. Of the 400 x's only 200 are
  // kept.
  const std::vector<Case> cases = {
      {"30003003", "org.corvane.widget.w30003003"},
      {"com.example.Game", "com.example.Game"},
      {"my-app 2", "org.corvane.widget.wmy_app_2"},
      {"a..b.", "org.corvane.widget.wa__b_"},
      {".9lives", "org.corvane.widget.w_9lives"},
      {"", "org.corvane.widget.w"},
      {"...", "org.corvane.widget.w___"},
      {"\xe6\xb8\xb8\xe6\x88\x8f", "org.corvane.widget.w______"},
      {std::string(400, 'x'), "org.corvane.widget.w" + std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appId);
    const std::string id = applicationIdForWidget(c.appId, "/home/u/.local/share/x", true);
    EXPECT_EQ(id, c.expected);
    EXPECT_TRUE(g_application_id_is_valid(id.c_str()));
    // With false a suffix for the home is added, and even the longest case must stay within GLib's
    // limit of 255 characters.
    const std::string withHome = applicationIdForWidget(c.appId, "/tmp/elsewhere", false);
    EXPECT_TRUE(g_application_id_is_valid(withHome.c_str())) << withHome;
  }
}

TEST(ApplicationId, RunsOfOneWidgetWithOtherHomesAreOtherApplications) {
  const std::string usual = applicationIdForWidget("30003003", "/data/a", true);
  const std::string first = applicationIdForWidget("30003003", "/data/a", false);
  const std::string second = applicationIdForWidget("30003003", "/data/b", false);
  EXPECT_NE(first, usual);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with(usual + ".h")) << first;
  EXPECT_EQ(first, applicationIdForWidget("30003003", "/data/a", false)) << "stable per home";
}

TEST(ApplicationId, TheAppIdIsReadFromTheWidgetsConfig) {
  testing::TempDir folder;
  std::ofstream(folder / "config.xml")
      << "<?xml version=\"1.0\"?><widget appId=\"4711\" version=\"1.0\"><name>A</name></widget>";
  EXPECT_EQ(widgetAppIdOf(folder.path()), "4711");
  EXPECT_EQ(widgetAppIdOf(folder / "missing"), "");
}

TEST(ApplicationId, AHomeRemembersTheIdOfItsEngine) {
  testing::TempDir home;
  std::filesystem::create_directories(home / "Library");
  EXPECT_EQ(rememberedApplicationId(home.path()), std::nullopt);
  rememberApplicationId(home.path(), "org.corvane.app._1");
  EXPECT_EQ(rememberedApplicationId(home.path()), "org.corvane.app._1");
  // A second call replaces the stored id.
  rememberApplicationId(home.path(), "org.corvane.app._2");
  EXPECT_EQ(rememberedApplicationId(home.path()), "org.corvane.app._2");
}

}  // namespace
}  // namespace corvane
