/*
 * Writes an Info.json into a temporary bundle, sets or clears environment variables, and checks
 * the limits prepareEngine puts in the EngineSetup it returns. The first and last tests go through
 * the limitWith helper; the response text test repeats the steps inline, because it needs another
 * variable and another field. The environment belongs to the whole process, so a variable set for
 * one row is cleared again before it can change the next.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <variant>

#include "app/EngineSetup.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The unzip limit a run gets from the bundle's information file and the
// environment.
class UnzipLimitSettingTest : public ::testing::Test {
 protected:
  // Runs after each test, also one that an ASSERT ended early, so the variable cannot reach a
  // later test in the same process.
  ~UnzipLimitSettingTest() override { ::unsetenv("CORVANE_UNZIP_LIMIT_MB"); }

  // A null environment removes the variable rather than leaving the last row's value in place. If
  // prepareEngine gives no EngineSetup the result is nullopt, which equals no number, so the
  // caller's EXPECT_EQ fails.
  std::optional<std::uint64_t> limitWith(const std::string& infoJson,
                                         const char* environment = nullptr) {
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // prepareEngine runs. Opening it truncates the file, so each row replaces the last one.
    std::ofstream(bundle / "Info.json") << infoJson;
    if (environment != nullptr) {
      ::setenv("CORVANE_UNZIP_LIMIT_MB", environment, 1);
    } else {
      ::unsetenv("CORVANE_UNZIP_LIMIT_MB");
    }
    RunOptions options;
    options.homeDir = (folder / "home").string();
    auto prepared = prepareEngine(options, bundle);
    if (auto* setup = std::get_if<EngineSetup>(&prepared)) {
      return setup->unzipLimitMb;
    }
    return std::nullopt;
  }

  testing::TempDir folder;
};

TEST_F(UnzipLimitSettingTest, ReadsTheInformationFileAndTheEnvironmentOverIt) {
  struct Case {
    std::string infoJson;
    const char* environment;
    std::uint64_t limit;
  };
  // With 5 in the file, "7" from the environment wins, while "-1", "0" and "12abc" leave the
  // file's 5 in force, not the default. So "12abc" must not be read as 12.
  const Case cases[] = {
      {R"({"unzip_limit_mb": 5})", nullptr, 5},
      {R"({})", nullptr, kDefaultUnzipLimitMb},
      // Values that would refuse every archive, or are no size at all.
      {R"({"unzip_limit_mb": 0})", nullptr, kDefaultUnzipLimitMb},
      {R"({"unzip_limit_mb": -3})", nullptr, kDefaultUnzipLimitMb},
      {R"({"unzip_limit_mb": "lots"})", nullptr, kDefaultUnzipLimitMb},
      {R"({"unzip_limit_mb": 5})", "7", 7},
      {R"({"unzip_limit_mb": 5})", "-1", 5},
      {R"({"unzip_limit_mb": 5})", "0", 5},
      {R"({"unzip_limit_mb": 5})", "12abc", 5},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(limitWith(test.infoJson, test.environment), test.limit)
        << test.infoJson << " with " << (test.environment ? test.environment : "no environment");
  }
}

TEST_F(UnzipLimitSettingTest, TheResponseTextLimitIsReadTheSameWay) {
  struct Case {
    std::string infoJson;
    const char* environment;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {R"({})", nullptr, 64},
      {R"({"http_text_limit_mb": 3})", nullptr, 3},
      {R"({"http_text_limit_mb": 0})", nullptr, 64},
      {R"({"http_text_limit_mb": "big"})", nullptr, 64},
      {R"({"http_text_limit_mb": 3, "unzip_limit_mb": 9})", nullptr, 3},
      {R"({"http_text_limit_mb": 3})", "5", 5},
      {R"({"http_text_limit_mb": 3})", "5MB", 3},
  };
  for (const Case& test : cases) {
    if (test.environment != nullptr) {
      ::setenv("CORVANE_HTTP_TEXT_LIMIT_MB", test.environment, 1);
    } else {
      ::unsetenv("CORVANE_HTTP_TEXT_LIMIT_MB");
    }
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    std::ofstream(bundle / "Info.json") << test.infoJson;
    RunOptions options;
    options.homeDir = (folder / "home").string();
    auto prepared = prepareEngine(options, bundle);
    ::unsetenv("CORVANE_HTTP_TEXT_LIMIT_MB");
    // The variable is already cleared here, so the ASSERT below cannot return with it still set.
    const auto* setup = std::get_if<EngineSetup>(&prepared);
    ASSERT_NE(setup, nullptr) << test.infoJson;
    EXPECT_EQ(setup->httpTextLimitMb, test.limit)
        << test.infoJson << " with " << (test.environment ? test.environment : "no environment");
  }
}

TEST_F(UnzipLimitSettingTest, AHugeLimitDoesNotOverflowWhenTurnedIntoBytes) {
  const auto limit = limitWith(R"({"unzip_limit_mb": 18446744073709551615})");
  ASSERT_TRUE(limit.has_value());
  // The setting is 2^64 - 1. Unsigned products wrap, so a limit too large for the multiplication
  // would come back smaller after the division: 2^64 - 1 would give 2^44 - 1 with a mebibyte of
  // 2^20. The next check rules out passing by falling to a small number.
  EXPECT_GE(*limit * kMebibyte / kMebibyte, *limit);
  EXPECT_GT(*limit, 1000000u);
}

}  // namespace
}  // namespace corvane
