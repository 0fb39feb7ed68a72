/*
 * Checks how settings are read from the bundle's JSON file and how environment variables take
 * precedence over it. BundleInfo::read gathers both, and the accessors then answer from the object
 * it returns.
 */
#include "app/BundleInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

// Each call overwrites the file, so one test can try several contents in the same folder.
BundleInfo infoWith(const testing::TempDir& dir, const std::string& json) {
  std::ofstream(dir / BundleInfo::kFileName) << json;
  return BundleInfo::read(dir.path());
}

TEST(BundleInfoTest, RegistrationSaltsAreExactlyFourTexts) {
  testing::TempDir dir;
  const auto salts =
      infoWith(dir, R"({"registration_salts": ["a", "b", "c", "d"]})").registrationSalts();
  ASSERT_TRUE(salts);
  EXPECT_EQ((*salts)[3], "d");
  // Three entries, a number among the texts, a plain string and a missing key each give no salts
  // at all, not a partial list.
  for (const char* json : {R"({"registration_salts": ["a", "b", "c"]})",
                           R"({"registration_salts": ["a", "b", "c", 4]})",
                           R"({"registration_salts": "abcd"})", R"({})"}) {
    EXPECT_FALSE(infoWith(dir, json).registrationSalts()) << json;
  }
}

TEST(BundleInfoTest, TheEnvironmentPointsOneRunAtOtherServers) {
  testing::TempDir dir;
  const std::string json =
      R"({"registration_url": "http://reg.example/", "app_center_url": "http://apps.example",
          "registration_salts": ["a", "b", "c", "d"]})";
  EXPECT_EQ(infoWith(dir, json).registrationUrl(), "http://reg.example");

  ::setenv("CORVANE_REGISTRATION_URL", "http://127.0.0.1:9/", 1);
  ::setenv("CORVANE_APP_CENTER_URL", "http://127.0.0.1:9", 1);
  ::setenv("CORVANE_AD_SERVER_URL", "http://127.0.0.1:9", 1);
  ::setenv("CORVANE_REGISTRATION_SALTS", R"(["1", "2", "3", "4"])", 1);
  // The variables must be set before this read. They are unset before the checks, so a failing
  // assertion cannot leak them into other tests, and the object must have kept what it read.
  const BundleInfo info = infoWith(dir, json);
  ::unsetenv("CORVANE_REGISTRATION_URL");
  ::unsetenv("CORVANE_APP_CENTER_URL");
  ::unsetenv("CORVANE_AD_SERVER_URL");
  ::unsetenv("CORVANE_REGISTRATION_SALTS");
  EXPECT_EQ(info.registrationUrl(), "http://127.0.0.1:9");
  EXPECT_EQ(info.appCenterUrl(), "http://127.0.0.1:9");
  EXPECT_EQ(info.value("ad_server_url"), "http://127.0.0.1:9");
  ASSERT_TRUE(info.registrationSalts());
  EXPECT_EQ((*info.registrationSalts())[0], "1");
}

}  // namespace
}  // namespace corvane
