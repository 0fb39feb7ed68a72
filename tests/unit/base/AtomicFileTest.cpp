/*
 * Exercises removeAtomicLeftovers against files that interrupted writes would leave. One file is
 * written properly, temporary files are planted with mkstemp beside it and one level down, and
 * lookalikes are added. Comparing whole sets of names then shows both what went and what stayed.
 */
#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What a process killed between writing and renaming leaves: the temporary
// file of the same template the writer uses.
std::string leaveTemporaryOf(const fs::path& target) {
  std::string name = target.string() + ".tmp-XXXXXX";
  // mkstemp replaces the six X characters inside the string itself, so name holds the real file
  // name afterwards.
  const int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "half", 4), 4);
  ::close(fd);
  return fs::path(name).filename().string();
}

TEST(AtomicFile, LeftoversOfInterruptedWritesAreRemovedAndNothingElse) {
  testing::TempDir dir;
  ASSERT_TRUE(base::writeFileAtomically(dir / "settings.json", "{}"));
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});

  leaveTemporaryOf(dir / "settings.json");
  // The same target twice gives two different names, hence the count of 2 below.
  leaveTemporaryOf(dir / "settings.json");
  // Names that only look alike, a folder, and a leftover one level down.
  for (const char* name : {"notes.tmp-1", "a.tmp-abc!ef", "b.tmp-abcdefg", ".tmp-abcdef"}) {
    // Each name misses the template in one way: one character after the dash, a "!" among six,
    // seven characters, and nothing before ".tmp-".
    std::ofstream(dir / name) << "keep";
  }
  fs::create_directories(dir / "d.tmp-ABCDEF");
  fs::create_directories(dir / "sub");
  const std::string nested = leaveTemporaryOf(dir / "sub" / "other.json");

  EXPECT_EQ(base::removeAtomicLeftovers(dir.path()), 2);
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{"settings.json", "notes.tmp-1", "a.tmp-abc!ef", "b.tmp-abcdefg",
                                   ".tmp-abcdef", "d.tmp-ABCDEF", "sub"}));
  EXPECT_EQ(namesIn(dir / "sub"), std::set<std::string>{nested});
  EXPECT_EQ(base::readWholeFile(dir / "settings.json"), "{}");
  EXPECT_EQ(base::removeAtomicLeftovers(dir / "missing"), 0);
}

}  // namespace
}  // namespace corvane
