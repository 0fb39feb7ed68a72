// Development mode of one run: the bundle's setting, the environment over
// it, and `run --dev` over both.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <variant>

#include "app/EngineSetup.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Runs prepareEngine on a throwaway bundle and home, with the bundle value, the variable and the
// option chosen for each case.
class DevModeSettingTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left by the last case would reach
  // later tests in the same binary.
  ~DevModeSettingTest() override { ::unsetenv("CORVANE_DEV_MODE"); }

  // Rewrites Info.json and sets or removes the variable on each call, so one case leaves nothing
  // behind for the next.
  std::string devModeWith(const char* bundleValue, const char* environment, bool devOption) {
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    std::ofstream(bundle / "Info.json") << R"({"dev_mode": ")" << bundleValue << R"("})";
    if (environment != nullptr) {
      ::setenv("CORVANE_DEV_MODE", environment, 1);
    } else {
      ::unsetenv("CORVANE_DEV_MODE");
    }
    RunOptions options;
    options.homeDir = (folder / "home").string();
    options.dev = devOption;
    auto prepared = prepareEngine(options, bundle);
    auto* setup = std::get_if<EngineSetup>(&prepared);
    // The placeholder is neither YES nor NO, so a refused setup fails the comparison instead of
    // crashing the test.
    return setup != nullptr ? setup->devMode : "(no setup)";
  }

  testing::TempDir folder;
};

TEST_F(DevModeSettingTest, TheDevOptionTurnsItOnForTheRunWhateverElseSays) {
  struct Case {
    const char* bundle;
    const char* environment;
    bool devOption;
    const char* expected;
  };
  // The variable replaces the bundle's value in both directions, while the option gives YES even
  // where both of them say NO.
  const Case cases[] = {
      {"NO", nullptr, false, "NO"}, {"YES", nullptr, false, "YES"}, {"NO", "YES", false, "YES"},
      {"YES", "NO", false, "NO"},   {"NO", nullptr, true, "YES"},   {"NO", "NO", true, "YES"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devModeWith(c.bundle, c.environment, c.devOption), c.expected)
        << c.bundle << " " << (c.environment != nullptr ? c.environment : "-") << " "
        << c.devOption;
  }
}

}  // namespace
}  // namespace corvane
