/*
 * Checks how the argument list, without the program name, is parsed into either RunOptions or a
 * CommandLineError. The first word may name a command, which decides what the positional argument
 * means and which options are allowed; without a command the positional argument is the widget
 * folder. The tests look at the variant's alternative first and read fields only once it is known
 * to be RunOptions.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace corvane {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ReadsEveryRunOption) {
  auto parsed = parseCommandLine({"run", "examples/w", "--home", "/h", "--headless", "--quit-after",
                                  "2.5", "--screenshot", "s.png", "--inspect"});
  // get_if gives null when the variant holds the error, so the assertion after it must stop the
  // test before the fields are read.
  auto* options = std::get_if<RunOptions>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->widgetDir, "examples/w");
  EXPECT_EQ(options->homeDir, "/h");
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->quitAfterSeconds, 2.5);
  EXPECT_EQ(options->screenshotFile, "s.png");
  EXPECT_TRUE(options->inspect);
  EXPECT_FALSE(options->isMessageOnly());
}

TEST(CommandLine, APlatformServerIsGivenForOneRun) {
  auto parsed = parseCommandLine({"run", "w", "--platform-server", "http://127.0.0.1:8470"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  EXPECT_EQ(std::get<RunOptions>(parsed).platformServer, "http://127.0.0.1:8470");
  // Without the option the field stays empty, so a caller can tell "not given" from an address.
  auto without = parseCommandLine({"run", "w"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(without));
  EXPECT_FALSE(std::get<RunOptions>(without).platformServer);
}

// The command itself turns headless on, as no --headless is passed here. The widget folder stands
// between two options, which must not swallow it.
TEST(CommandLine, TestWidgetRunsHeadlessWithItsOwnOptions) {
  auto parsed = parseCommandLine({"test-widget", "--junit", "r.xml", "demo", "--timeout", "3"});
  auto* options = std::get_if<RunOptions>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->testWidget);
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->widgetDir, "demo");
  EXPECT_EQ(options->junitFile, "r.xml");
  EXPECT_EQ(options->testPageTimeoutSeconds, 3.0);

  auto watched = parseCommandLine({"run", "--watch", "demo"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(watched));
  EXPECT_TRUE(std::get<RunOptions>(watched).watch);
  EXPECT_FALSE(std::get<RunOptions>(watched).testWidget);
  EXPECT_FALSE(std::get<RunOptions>(watched).dev);

  // The option is accepted after the folder as well as before it, and by both commands that run a
  // widget.
  for (const auto& args :
       std::vector<Args>{{"run", "demo", "--dev"}, {"test-widget", "--dev", "demo"}}) {
    auto developing = parseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(developing)) << args.front();
    EXPECT_TRUE(std::get<RunOptions>(developing).dev) << args.front();
  }
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // The refusals fall into groups: an option without its value, a value that is no usable number,
  // a missing or surplus argument, an option that belongs to another command, and a widget named
  // both by position and by --widget. A platform server needs an http address, so a bare host with
  // a port and a file URL are both refused.
  for (const auto& args : std::vector<Args>{{"--quit-after"},
                                            {"--quit-after", "soon"},
                                            {"--quit-after", "-1"},
                                            {"--bogus"},
                                            {"a", "b"},
                                            {"--home"},
                                            {"push"},
                                            {"push", "{}", "{}"},
                                            {"open"},
                                            {"rotate", "now"},
                                            {"push", "--home", "/h"},
                                            // A command is named by the first word only.
                                            {"--home", "/h", "run", "w"},
                                            {"test-widget"},
                                            {"test-widget", "w", "--timeout", "soon"},
                                            {"run", "w", "--junit", "r.xml"},
                                            {"test-widget", "w", "--watch"},
                                            {"push", "{}", "--dev"},
                                            {"rotate", "--dev"},
                                            {"run", "w", "--widget", "v"},
                                            {"run", "--widget", "v", "w"},
                                            {"push", "{}", "--widget"},
                                            {"run", "w", "--platform-server"},
                                            {"run", "w", "--platform-server", "localhost:8470"},
                                            {"run", "w", "--platform-server", "file:///x"},
                                            {"test-widget", "w", "--platform-server", "http://h"},
                                            {"rotate", "--platform-server", "http://h"}}) {
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseCommandLine(args))) << args.front();
  }
}

// Each command's one positional argument is found wherever it stands among
// the options, and each option keeps its value.
TEST(CommandLine, OptionsBeforeOrAfterTheArgument) {
  // A case lists every field an argument could land in. All of them are compared each time, so a
  // payload that also ended up as the widget folder would fail.
  struct Case {
    Args args;
    std::optional<std::string> widgetDir, push, url;
    bool rotate;
  };
  // After "--" nothing is read as an option, so "-1" becomes the payload, and it passes the JSON
  // check because it is a number. With push and rotate the positional place is not the widget's,
  // so --widget names the folder there; with run it stands in for the positional argument.
  const std::vector<Case> cases = {
      {{"run", "--home", "/h", "w"}, "w", std::nullopt, std::nullopt, false},
      {{"--home", "/h", "w"}, "w", std::nullopt, std::nullopt, false},
      {{"push", "--home", "/h", R"({"a":1})"}, std::nullopt, R"({"a":1})", std::nullopt, false},
      {{"push", R"({"a":1})", "--home", "/h"}, std::nullopt, R"({"a":1})", std::nullopt, false},
      {{"push", "--home", "/h", "--", "-1"}, std::nullopt, "-1", std::nullopt, false},
      {{"open", "--home", "/h", "corvane://x"}, std::nullopt, std::nullopt, "corvane://x", false},
      {{"rotate", "--home", "/h"}, std::nullopt, std::nullopt, std::nullopt, true},
      {{"--push", "{}", "--home", "/h"}, std::nullopt, "{}", std::nullopt, false},
      {{"push", "{}", "--widget", "w", "--home", "/h"}, "w", "{}", std::nullopt, false},
      {{"rotate", "--home", "/h", "--widget", "w"}, "w", std::nullopt, std::nullopt, true},
      {{"run", "--widget", "w", "--home", "/h"}, "w", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    auto parsed = parseCommandLine(c.args);
    auto* options = std::get_if<RunOptions>(&parsed);
    // The streamed text is evaluated only when the assertion fails, which is when the variant
    // holds the error and std::get can read it.
    ASSERT_NE(options, nullptr) << std::get<CommandLineError>(parsed).message;
    EXPECT_EQ(options->homeDir, "/h");
    EXPECT_EQ(options->widgetDir, c.widgetDir);
    EXPECT_EQ(options->pushPayload, c.push);
    EXPECT_EQ(options->openUrl, c.url);
    EXPECT_EQ(options->rotate, c.rotate);
  }
}

TEST(CommandLine, PushPayloadMustBeJson) {
  // An empty payload counts as bad JSON, not as a missing argument, and text after a complete
  // value is refused too. Both spellings, the command and the option, must give the same kind of
  // error.
  for (const auto& payload : {"{bad", "", R"({"aps":})", "{} trailing"}) {
    for (const auto& args : std::vector<Args>{{"push", payload}, {"--push", payload}}) {
      auto parsed = parseCommandLine(args);
      auto* error = std::get_if<CommandLineError>(&parsed);
      ASSERT_NE(error, nullptr) << args.front() << " '" << payload << "'";
      EXPECT_NE(error->message.find("JSON"), std::string::npos) << error->message;
    }
  }
  EXPECT_TRUE(std::holds_alternative<RunOptions>(
      parseCommandLine({"push", R"({"aps":{"alert":"新消息"}})"})));
}

}  // namespace
}  // namespace corvane
