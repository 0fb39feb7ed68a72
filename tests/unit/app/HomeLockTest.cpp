#include "app/HomeLock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace corvane {
namespace {

TEST(HomeLock, OneHolderPerHomeUntilItLetsGo) {
  testing::TempDir dir;
  const auto home = dir / "home";
  const auto other = dir / "other";
  std::filesystem::create_directories(home / "Library");
  std::filesystem::create_directories(other / "Library");

  auto first = HomeLock::acquire(home);
  ASSERT_TRUE(std::holds_alternative<HomeLock>(first));

  // A second taker, even in the same process, is refused with a reason that
  // names the home; another home is free.
  auto second = HomeLock::acquire(home);
  ASSERT_TRUE(std::holds_alternative<SetupError>(second));
  const std::string& message = std::get<SetupError>(second).message;
  EXPECT_NE(message.find("another engine is already running"), std::string::npos) << message;
  EXPECT_NE(message.find(home.string()), std::string::npos) << message;
  EXPECT_TRUE(std::holds_alternative<HomeLock>(HomeLock::acquire(other)));

  // Moving the lock keeps it held; dropping it frees the home.
  HomeLock moved = std::move(std::get<HomeLock>(first));
  first = SetupError{};
  EXPECT_TRUE(std::holds_alternative<SetupError>(HomeLock::acquire(home)));
  { HomeLock gone = std::move(moved); }
  EXPECT_TRUE(std::holds_alternative<HomeLock>(HomeLock::acquire(home)));

  const auto nowhere = HomeLock::acquire(dir / "no-such-home");
  ASSERT_TRUE(std::holds_alternative<SetupError>(nowhere));
  EXPECT_NE(std::get<SetupError>(nowhere).message.find("cannot lock"), std::string::npos);
}

}  // namespace
}  // namespace corvane
