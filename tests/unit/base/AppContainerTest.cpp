// The application's container: which paths page script may read or write,
// judged after climbs and links are resolved.
#include "base/AppContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace corvane::base {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;

class AppContainerTest : public ::testing::Test {
 protected:
  AppContainerTest() {
    for (const char* folder :
         {"home/Documents", "home/tmp", "home/Library", "bundle/widget", "outside", "widgetdir"}) {
      fs::create_directories(root / folder);
    }
    std::ofstream(root / "outside" / "secret.txt") << "secret";
    // As a run lays it out: the bundle and its widget are reached through
    // links inside the home's Library.
    fs::create_directory_symlink(root / "bundle", root / "home/Library/Corvane.app");
    fs::remove(root / "bundle/widget");
    fs::create_directory_symlink(root / "widgetdir", root / "bundle/widget");
    container = AppContainer::forEngine(root / "home", root / "home/Library/Corvane.app",
                                        root / "home/Library/Corvane.app/widget");
  }

  std::string at(const std::string& relative) const { return (root / relative).string(); }
  bool reads(const std::string& path) const {
    return container.admit(path, PathAccess::Read).has_value();
  }
  bool writes(const std::string& path) const {
    return container.admit(path, PathAccess::Write).has_value();
  }

  TempDir root;
  AppContainer container;
};

TEST_F(AppContainerTest, JudgesEachPathForReadingAndWriting) {
  fs::create_directory_symlink(root / "outside", root / "home/Documents/out");
  fs::create_symlink(root / "outside/new.txt", root / "home/Documents/dangling");
  fs::create_directory_symlink(root / "home/tmp", root / "home/Documents/scratch");
  fs::create_directory_symlink(root / "home/Library", root / "home/Documents/lib");
  struct Case {
    std::string path;
    bool read;
    bool write;
  };
  const Case cases[] = {
      {at("home/Documents/a.txt"), true, true},
      {at("home/Documents/x/../a.txt"), true, true},
      {at("home/tmp/a"), true, true},
      // The engine's own folder is closed, spelled in any case or reached
      // through a link.
      {at("home/Library/settings.json"), false, false},
      {at("home/Library"), false, false},
      {at("home/library/settings.json"), false, false},
      {at("home/Documents/lib/settings.json"), false, false},
      {at("home/Library/Corvane.app/../settings.json"), false, false},
      {at("home/LIBRARY/Corvane.app/plugin.xml"), false, false},
      // The folders themselves are read, never removed or replaced.
      {at("home/Documents"), true, false},
      {at("home/Documents/"), true, false},
      {at("home"), false, false},
      {at("home/other.txt"), false, false},
      {at("outside/secret.txt"), false, false},
      {at("home/Documents/../../outside/secret.txt"), false, false},
      {"/etc/hostname", false, false},
      // Links are followed as the system follows them, dangling ones too.
      {at("home/Documents/out/secret.txt"), false, false},
      {at("home/Documents/dangling"), false, false},
      {at("home/Documents/scratch/a"), true, true},
      // The bundle and the main widget are read only, however they are named.
      {at("home/Library/Corvane.app/plugin.xml"), true, false},
      {at("home/Library/Corvane.app"), true, false},
      {at("home/Library/Corvane.app/widget/index.html"), true, false},
      {at("bundle/plugin.xml"), true, false},
      {at("widgetdir/index.html"), true, false},
      // Not a path the system would take as written.
      {"", false, false},
      {"relative/a.txt", false, false},
      {at("home/Documents/..") + std::string(1, '\0'), false, false},
      {at("home/Documents/a.txt") + std::string(1, '\0') + "x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reads(c.path), c.read) << "read " << c.path;
    EXPECT_EQ(writes(c.path), c.write) << "write " << c.path;
  }
}

TEST_F(AppContainerTest, AdmitsThePathInItsNormalFormWithItsLinksKept) {
  EXPECT_EQ(container.admit(at("home/Documents/x/.././a.txt"), PathAccess::Write),
            at("home/Documents/a.txt"));
  EXPECT_EQ(container.admit(at("home/Library/Corvane.app/widget/i.html"), PathAccess::Read),
            at("home/Library/Corvane.app/widget/i.html"));
}

TEST_F(AppContainerTest, LinksThatLoopAreRefused) {
  fs::create_symlink(root / "home/Documents/b", root / "home/Documents/a");
  fs::create_symlink(root / "home/Documents/a", root / "home/Documents/b");
  EXPECT_FALSE(reads(at("home/Documents/a/x")));
}

TEST(AppContainerEmptyTest, AnEmptyContainerAdmitsNothing) {
  AppContainer container;
  EXPECT_FALSE(container.admit("/tmp", PathAccess::Read));
}

}  // namespace
}  // namespace corvane::base
