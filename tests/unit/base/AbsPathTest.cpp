/*
 * Checks how the paths that page script uses turn into absolute ones. Every test goes through
 * resolve(), which hands base::resolveAbsPath the path, the page address and a callback returning
 * the fixture's widget. Expected values are built from the same temporary documents and bundle
 * folders, and a path that cannot be resolved is expected as nullopt. Tests change or reset the
 * widget before resolving to see how the result follows it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "UtilityFolders.h"
#include "base/AbsPath.h"
#include "base/BUtility.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class AbsPathTest : public ::testing::Test {
 protected:
  std::optional<std::string> resolve(const std::string& path,
                                     const std::string& page = "http://h/a/index.html") {
    // The callback reads the member when it is called, so a test that changes widget first gets
    // the new value.
    return base::resolveAbsPath(path, page, [this] { return widget; });
  }

  std::string docs(const std::string& rest) const { return folders.documents().string() + rest; }
  std::string data(const std::string& rest) const { return dataFolder().string() + rest; }
  fs::path dataFolder() const { return folders.documents() / "apps" / "11111111"; }

  testing::UtilityFolders folders;
  // Must stay below folders: members are initialised in declaration order, and dataFolder()
  // already uses folders here.
  std::optional<WidgetPlace> widget = WidgetPlace{dataFolder().string(), true};
};

TEST_F(AbsPathTest, PassesDevicePathsThrough) {
  // The second case is wholly percent-encoded: %3A becomes a colon, %2F a slash and %20 a space,
  // so the file scheme is recognised only after decoding. The assets-library address comes back
  // unchanged, query included.
  const std::pair<const char*, const char*> cases[] = {
      {"file:///var/a.txt", "/var/a.txt"},
      {"file%3A%2F%2F%2Fvar%2Fa%20b.txt", "/var/a b.txt"},
      {"assets-library://asset/asset.JPG?id=1", "assets-library://asset/asset.JPG?id=1"},
      {"/var/mobile/x.png", "/var/mobile/x.png"},
      {"/private/var/mobile/x.png", "/private/var/mobile/x.png"},
      {"/Users/me/x.png", "/Users/me/x.png"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(resolve(path), std::optional<std::string>(expected));
    // These need no page.
    EXPECT_EQ(resolve(path, ""), std::optional<std::string>(expected));
  }
}

TEST_F(AbsPathTest, BoxCreatesItsFolder) {
  ASSERT_FALSE(fs::exists(folders.documents() / "box"));
  EXPECT_EQ(resolve("box://a/b.txt"), docs("/box/a/b.txt"));
  EXPECT_TRUE(fs::is_directory(folders.documents() / "box"));
  EXPECT_EQ(resolve("box://a%20b.txt"), docs("/box/a b.txt"));
}

TEST_F(AbsPathTest, BoxCreatesMissingParents) {
  // With the documents folder itself gone, creating box alone would fail, so its parents have to
  // be made too.
  fs::remove_all(folders.documents());
  EXPECT_EQ(resolve("box://c.txt"), docs("/box/c.txt"));
  EXPECT_TRUE(fs::is_directory(folders.documents() / "box"));
}

TEST_F(AbsPathTest, WidgetSchemesOfTheMainWidget) {
  EXPECT_EQ(resolve("wgt://f.txt"), data("/f.txt"));
  EXPECT_EQ(resolve("wgt://sub/f.txt"), data("/sub/f.txt"));
  EXPECT_EQ(resolve("res://img.png"), folders.bundle().string() + "/widget/wgtRes/img.png");
  EXPECT_EQ(resolve("wgts://w1/config.xml"), docs("/widgets/w1/config.xml"));
}

TEST_F(AbsPathTest, ResourcesOfAnotherWidgetAreInItsDataFolder) {
  widget = WidgetPlace{docs("/widgets/w1"), false};
  EXPECT_EQ(resolve("res://img.png"), docs("/widgets/w1/wgtRes/img.png"));
  EXPECT_EQ(resolve("wgt://f.txt"), docs("/widgets/w1/f.txt"));
}

TEST_F(AbsPathTest, WidgetSchemesNeedAWidget) {
  widget.reset();
  EXPECT_EQ(resolve("wgt://f.txt"), std::nullopt);
  EXPECT_EQ(resolve("res://img.png"), std::nullopt);
}

TEST_F(AbsPathTest, RelativePathsFollowThePage) {
  EXPECT_EQ(resolve("d.txt", "file:///srv/w/index.html"), "/srv/w/d.txt");
  EXPECT_EQ(resolve("../d.txt", "file:///srv/w/index.html"), "/srv/d.txt");
  // A remote page gives a remote address, which the caller treats as such.
  EXPECT_EQ(resolve("d.txt", "http://h/a/index.html"), "http://h/a/d.txt");
  // A leading slash replaces the page's whole path, so /a/ drops out. Paths under /var,
  // /private/var or /Users in the first test are taken as device paths instead.
  EXPECT_EQ(resolve("/d.txt", "http://h/a/index.html"), "http://h/d.txt");
}

TEST_F(AbsPathTest, RelativePathWithoutAPageIsAbsent) {
  EXPECT_EQ(resolve("d.txt", ""), std::nullopt);
  // A leading slash alone does not make this a device path: it still needs a page to resolve
  // against.
  EXPECT_EQ(resolve("/srv/d.txt", ""), std::nullopt);
}

TEST_F(AbsPathTest, SchemeFoldersCannotBeLeft) {
  for (const char* path : {
           "box://../x.txt",
           "box://a/../../x.txt",
           "box://./../Documents/corvaneDB",
           "box://%2E%2E/x.txt",
           "box://a/%2e%2e/%2e%2e/x.txt",
           "box://..",
           "wgt://../../corvaneDB",
           "wgt://a/b/../../../x",
           "res://../config.xml",
           "wgts://../corvaneDB",
           "wgts://w1/../../x",
       }) {
    SCOPED_TRACE(path);
    EXPECT_EQ(resolve(path), std::nullopt);
  }
}

TEST_F(AbsPathTest, ParentStepsThatStayInsideAreNormalised) {
  EXPECT_EQ(resolve("box://a/../b.txt"), docs("/box/b.txt"));
  // Worked through, a/./b/../c.txt drops the single dot, then b is cancelled by the step after it,
  // leaving a/c.txt.
  EXPECT_EQ(resolve("wgt://a/./b/../c.txt"), data("/a/c.txt"));
  // Dots that are part of a name are not parent steps.
  EXPECT_EQ(resolve("box://..a/b..txt"), docs("/box/..a/b..txt"));
}

TEST_F(AbsPathTest, EscapesThatAreNotUtf8AreAbsent) {
  // %FF decodes to a byte that never occurs in UTF-8.
  EXPECT_EQ(resolve("box://%FF.txt"), std::nullopt);
}

}  // namespace
}  // namespace corvane
