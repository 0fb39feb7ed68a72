#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace corvane {
namespace {

TEST(CommandLine, ReadsEveryRunOption) {
  auto parsed = parseCommandLine({"run", "examples/w", "--home", "/h", "--headless", "--quit-after",
                                  "2.5", "--screenshot", "s.png", "--inspect"});
  auto* options = std::get_if<RunOptions>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->widgetDir, "examples/w");
  EXPECT_EQ(options->homeDir, "/h");
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->quitAfterSeconds, 2.5);
  EXPECT_EQ(options->screenshotFile, "s.png");
  EXPECT_TRUE(options->inspect);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--quit-after"},
                                                                {"--quit-after", "soon"},
                                                                {"--quit-after", "-1"},
                                                                {"--bogus"},
                                                                {"a", "b"},
                                                                {"--home"}}) {
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseCommandLine(args))) << args.front();
  }
}

TEST(CommandLine, MessagesForTheRunningEngine) {
  auto parsed = parseCommandLine({"--push", R"({"aps":{}})", "--open", "corvane://x"});
  auto& options = std::get<RunOptions>(parsed);
  EXPECT_EQ(options.pushPayload, R"({"aps":{}})");
  EXPECT_EQ(options.openUrl, "corvane://x");
  EXPECT_FALSE(options.widgetDir);
}

}  // namespace
}  // namespace corvane
