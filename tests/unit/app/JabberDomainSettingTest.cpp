/*
 * Runs prepareEngine once per table row and compares the resulting jabberDomain with the expected
 * one. A row gives the text of Info.json and, optionally, a value for CORVANE_JABBER_DOMAIN, and
 * both are in place before the call. The variable is removed again after the last row.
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

// The chat service domain a run gets from the bundle's information file
// and the environment.
TEST(JabberDomainSettingTest, ReadsTheInformationFileAndTheEnvironmentOverIt) {
  struct Case {
    std::string infoJson;
    const char* environment;
    std::string domain;
  };
  // A number such as 7 is not taken as a domain: the result is empty, as with no entry at all, and
  // the setup still succeeds.
  const Case cases[] = {
      {R"({})", nullptr, ""},
      {R"({"jabber_domain": "chat.example"})", nullptr, "chat.example"},
      {R"({"jabber_domain": 7})", nullptr, ""},
      {R"({"jabber_domain": "chat.example"})", "other.example", "other.example"},
      // An empty variable overrides nothing, as with the other settings.
      {R"({"jabber_domain": "chat.example"})", "", "chat.example"},
  };
  testing::TempDir folder;
  for (const Case& test : cases) {
    // Null removes the variable, so the previous row's value cannot carry over; an empty string is
    // really set, which is a case of its own.
    if (test.environment != nullptr) {
      ::setenv("CORVANE_JABBER_DOMAIN", test.environment, 1);
    } else {
      ::unsetenv("CORVANE_JABBER_DOMAIN");
    }
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    std::ofstream(bundle / "Info.json") << test.infoJson;
    RunOptions options;
    options.homeDir = (folder / "home").string();
    auto prepared = prepareEngine(options, bundle);
    auto* setup = std::get_if<EngineSetup>(&prepared);
    ASSERT_NE(setup, nullptr) << test.infoJson;
    EXPECT_EQ(setup->jabberDomain, test.domain) << test.infoJson;
  }
  ::unsetenv("CORVANE_JABBER_DOMAIN");
}

}  // namespace
}  // namespace corvane
