/*
 * Checks where prepareEngine looks for contacts, the GPS daemon, the sensor folder and the
 * geocoder. Each test writes an Info.json through setupWith and compares the paths and addresses
 * in the returned EngineSetup. The order of precedence is variable, then file, then default, with
 * empty values skipped. Since variables outlive a test, the fixture clears them on both sides of
 * it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <variant>

#include "app/EngineSetup.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariables[] = {"CORVANE_CONTACTS_FILE", "CORVANE_GPSD", "CORVANE_IIO_ROOT",
                                      "CORVANE_GEOCODER_URL"};

// Where a run finds the phone's services: the bundle's information file,
// with the environment over it.
class ServiceSettingsTest : public ::testing::Test {
 protected:
  // Clearing beforehand matters too: a variable set in the shell that starts the tests would
  // otherwise replace the defaults.
  ServiceSettingsTest() { clearEnvironment(); }
  ~ServiceSettingsTest() override { clearEnvironment(); }
  static void clearEnvironment() {
    for (const char* name : kVariables) {
      ::unsetenv(name);
    }
  }

  // Rewrites Info.json on each call but leaves the environment as it is, so a test can change
  // either one between two calls.
  EngineSetup setupWith(const std::string& infoJson) {
    const fs::path bundle = folder / "built";
    fs::create_directories(bundle / "widget");
    std::ofstream(bundle / "Info.json") << infoJson;
    RunOptions options;
    options.homeDir = home.string();
    auto prepared = prepareEngine(options, bundle);
    // A refused setup is recorded as a failure and an empty EngineSetup returned, so the caller's
    // comparisons still run.
    EXPECT_TRUE(std::holds_alternative<EngineSetup>(prepared));
    return std::holds_alternative<EngineSetup>(prepared) ? std::get<EngineSetup>(prepared)
                                                         : EngineSetup{};
  }

  testing::TempDir folder;
  // Built from folder, so it has to be declared after it; members are initialised in that order.
  fs::path home = folder / "home";
};

// Two entries are present but empty and two are absent, and both kinds give the default. The
// default contacts file lies inside the run's home.
TEST_F(ServiceSettingsTest, DefaultsWhenNothingIsSet) {
  const EngineSetup setup = setupWith(R"({"contacts_file": "", "geocoder_url": ""})");
  EXPECT_EQ(setup.contactsFile, setup.home / "Library" / "Contacts" / "contacts.vcf");
  EXPECT_EQ(setup.gpsdAddress, "127.0.0.1:2947");
  EXPECT_EQ(setup.iioRoot, fs::path("/sys/bus/iio/devices"));
  EXPECT_EQ(setup.geocoderUrl, "");
}

TEST_F(ServiceSettingsTest, TheInformationFileAndTheEnvironmentOverIt) {
  const std::string info = R"({"contacts_file": "Documents/book.vcf",
      "gpsd_address": "10.0.0.2:3000", "iio_root": "/tmp/iio",
      "geocoder_url": "http://geo.example", "unzip_limit_mb": 5})";
  EngineSetup setup = setupWith(info);
  // A relative path from the file is joined to the home, not to the bundle or the working
  // directory; the absolute path further down is taken as it stands.
  EXPECT_EQ(setup.contactsFile, setup.home / "Documents" / "book.vcf") << "relative to the home";
  EXPECT_EQ(setup.gpsdAddress, "10.0.0.2:3000");
  EXPECT_EQ(setup.iioRoot, fs::path("/tmp/iio"));
  EXPECT_EQ(setup.geocoderUrl, "http://geo.example");

  ::setenv("CORVANE_CONTACTS_FILE", "/srv/contacts.vcf", 1);
  ::setenv("CORVANE_GPSD", "[::1]:2948", 1);
  ::setenv("CORVANE_IIO_ROOT", "/fake/iio", 1);
  ::setenv("CORVANE_GEOCODER_URL", "http://127.0.0.1:8088", 1);
  // Same JSON as before, so each difference comes from a variable.
  setup = setupWith(info);
  EXPECT_EQ(setup.contactsFile, fs::path("/srv/contacts.vcf"));
  EXPECT_EQ(setup.gpsdAddress, "[::1]:2948");
  EXPECT_EQ(setup.iioRoot, fs::path("/fake/iio"));
  EXPECT_EQ(setup.geocoderUrl, "http://127.0.0.1:8088");

  // An empty variable does not count; a value of the wrong kind in the file
  // neither.
  ::setenv("CORVANE_GPSD", "", 1);
  // The empty variable and the number are both passed over, which leaves the default. The other
  // three variables are still set from above, so only this address is compared.
  setup = setupWith(R"({"gpsd_address": 2947})");
  EXPECT_EQ(setup.gpsdAddress, "127.0.0.1:2947");
}

}  // namespace
}  // namespace corvane
