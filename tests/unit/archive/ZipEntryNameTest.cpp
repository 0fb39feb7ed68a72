/*
 * Checks the text-only step that turns an archive's entry name into path components below the
 * destination, or refuses the name. Slash and backslash both separate, and ".." takes back the
 * component before it.
 */
#include "archive/ZipEntryName.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Components = std::vector<std::string>;

TEST(ZipEntryNameTest, NamesInsideTheDestinationKeepTheirComponents) {
  // In "a/b/../../c" the two steps up cancel a and b, leaving c. "./" is accepted with no
  // components, which stands for the destination itself.
  const std::vector<std::pair<std::string, Components>> cases = {
      {"a.txt", {"a.txt"}},
      {"img/p.png", {"img", "p.png"}},
      {"img\\sub\\p.png", {"img", "sub", "p.png"}},
      {"img/", {"img"}},
      {"./a/./b//c", {"a", "b", "c"}},
      {"ok/../fine.txt", {"fine.txt"}},
      {"a/b/../../c", {"c"}},
      {"...", {"..."}},
      {"..a/b..", {"..a", "b.."}},
      {"dir/C:x", {"dir", "C:x"}},
      {"中文/名字.txt", {"中文", "名字.txt"}},
      {"./", {}},
  };
  for (const auto& [name, expected] : cases) {
    auto path = confinedEntryPath(name);
    ASSERT_TRUE(path.has_value()) << name;
    EXPECT_EQ(*path, expected) << name;
  }
}

TEST(ZipEntryNameTest, NamesReachingOutsideAreRefused) {
  // The last name needs its explicit length of 13: built from the bare literal, it would end at
  // the zero byte and be the harmless "safe".
  const std::vector<std::string> hostile = {
      "../evil.txt",
      "..\\evil.txt",
      "a/../../evil.txt",
      "a\\..\\..\\evil.txt",
      "..",
      "/etc/passwd",
      "\\evil.txt",
      "//server/share/x",
      "C:\\evil.txt",
      "C:/evil.txt",
      "c:evil.txt",
      "ok/./../../evil",
      std::string("safe\0/../../x", 13),
  };
  for (const std::string& name : hostile) {
    EXPECT_FALSE(confinedEntryPath(name).has_value()) << name;
  }
}

TEST(ZipEntryNameTest, TrailingSeparatorMarksAFolder) {
  EXPECT_EQ(zipEntryKind("img/"), ZipEntryKind::Folder);
  EXPECT_EQ(zipEntryKind("img\\"), ZipEntryKind::Folder);
  EXPECT_EQ(zipEntryKind("img/p.png"), ZipEntryKind::File);
  EXPECT_EQ(zipEntryKind(""), ZipEntryKind::File);
}

}  // namespace
}  // namespace corvane
