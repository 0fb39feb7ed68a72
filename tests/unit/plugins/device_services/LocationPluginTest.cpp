/*
 * Tests the location and sensor plugins through the lines they evaluate in the page. The location
 * tests feed positions, failures and addresses into a test source and geocoder by hand, and
 * running() tells whether a session is on. That session is shared by the plugin objects of one
 * engine, so several tests ask who hears it and who may end it. The sensor tests write raw
 * readings into a folder of attribute files and move the loop's clock to make the plugin read
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/IioSensors.h"
#include "plugins/location/EUExLocation.h"
#include "plugins/location/EUExSensor.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using Strings = std::vector<std::string>;

// Used where callbacks alone matter. Tests that look for a warning take the harness's lines
// directly, as this would drop it.
Strings withoutWarnings(Strings lines) {
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("console.warn("); });
  return lines;
}

// 39.9 has no exact single-precision form; the nearest value prints as 39.900002 with six
// decimals, and 116.4 as 116.400002. A plugin that kept doubles would print 39.900000.
const std::string kBeijing =
    "if(zodLocation.onChange!=null){zodLocation.onChange(39.900002,116.400002)}";

class LocationPluginTest : public ::testing::Test {
 protected:
  LocationPluginTest() { first.registerPlugin<EUExLocation>("EUExLocation"); }

  Strings answers(PluginHarness& h) { return withoutWarnings(h.takeEvaluated()); }
  platform::test::TestLocation& gps() { return first.platform.locationSource; }

  PluginHarness first;
};

TEST_F(LocationPluginTest, FixesReachTheOpenerAsSinglePrecisionWithSixDecimals) {
  EXPECT_EQ(EUExLocation::changeLine(39.9, 116.4), kBeijing);
  EXPECT_EQ(EUExLocation::changeLine(-33.8688, 151.2093),
            "if(zodLocation.onChange!=null){zodLocation.onChange(-33.868801,151.209305)}");
  first.call("zodLocation", "openLocation");
  EXPECT_EQ(gps().running(), 1u);
  gps().fix(39.9, 116.4);
  EXPECT_EQ(answers(first), Strings{kBeijing});
  first.call("zodLocation", "closeLocation");
  EXPECT_EQ(gps().running(), 0u);
  // A position that comes after the close must produce no line.
  gps().fix(1, 2);
  EXPECT_TRUE(answers(first).empty());
}

TEST_F(LocationPluginTest, CleaningAPageStopsOnlyWhatItOpened) {
  // The session belongs to the page that opened it last; a page that did
  // not open it can be cleaned without ending it.
  first.call("zodLocation", "openLocation");
  // Loading a page cleans the plugin of the old one. That plugin had opened the session, so the
  // session ends with it.
  first.loadPage(first.web().currentUrl());
  EXPECT_EQ(gps().running(), 0u) << "the opener's own page was cleaned";

  first.call("zodLocation", "openLocation");
  EXPECT_EQ(gps().running(), 1u);
  // Another plugin object of the same engine, never the opener, is cleaned
  // and destroyed: the session keeps running.
  {
    // Made directly on the view and never opened, so neither clean() nor the destructor has a
    // session of its own to stop.
    EUExLocation bystander(first.view.get());
    bystander.clean();
  }
  EXPECT_EQ(gps().running(), 1u);
  gps().fix(39.9, 116.4);
  EXPECT_EQ(answers(first), Strings{kBeijing});
}

TEST_F(LocationPluginTest, TheLastOpenerHearsAndAnyPageCloses) {
  // Two plugin objects stand for two pages. They are called directly, because harness.call() names
  // a plugin and not one of these objects.
  EUExLocation a(first.view.get());
  EUExLocation b(first.view.get());
  a.openLocation({});
  b.openLocation({});
  // The second open takes the session over without starting the source again.
  EXPECT_EQ(gps().started, 1) << "one session for the engine";
  gps().fix(39.9, 116.4);
  // Both objects evaluate in the same view, so if a were still listening the line would appear
  // twice.
  EXPECT_EQ(answers(first), Strings{kBeijing});
  a.clean();
  EXPECT_EQ(gps().running(), 1u) << "a is no longer the opener";
  // Closing differs from cleaning here: an explicit close ends the session even when another
  // object opened it last.
  a.closeLocation({});
  EXPECT_EQ(gps().running(), 0u);
  b.clean();
}

TEST_F(LocationPluginTest, AFailedSourceStopsAndOpeningAgainRestarts) {
  first.call("zodLocation", "openLocation");
  gps().fail("no location from gpsd at 127.0.0.1:2947 (set gpsd_address or CORVANE_GPSD)");
  // Runs the work waiting on the loop before the state is checked.
  first.platform.loop.runPending();
  EXPECT_EQ(gps().running(), 0u);
  // Taken unfiltered, since the one line expected is the warning with the setting's name.
  const Strings lines = first.takeEvaluated();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CORVANE_GPSD"), std::string::npos);
  // No close is needed after a failure; opening again starts a new session.
  first.call("zodLocation", "openLocation");
  EXPECT_EQ(gps().running(), 1u);
}

TEST_F(LocationPluginTest, AddressesAnswerOnlyAfterAnOpenAndWithoutNulls) {
  // The request is dropped before it reaches the geocoder, so there is nothing to answer later.
  first.call("zodLocation", "getAddress", {"39.9", "116.4"});
  EXPECT_TRUE(first.platform.geocoderService.asked.empty()) << "no location opened yet";

  first.call("zodLocation", "openLocation");
  first.call("zodLocation", "getAddress", {"39.9", "116.4"});
  ASSERT_EQ(first.platform.geocoderService.asked.size(), 1u);
  // The first argument is the latitude and the second the longitude.
  EXPECT_DOUBLE_EQ(first.platform.geocoderService.asked[0].latitude, 39.9);
  EXPECT_DOUBLE_EQ(first.platform.geocoderService.asked[0].longitude, 116.4);
  // Parts are joined by spaces, except that the last one follows the street directly: "长安街" and
  // "1号" become "长安街1号".
  platform::Placemark full{"中国", "北京市", "北京市", "东城区", "长安街", "1号"};
  first.platform.geocoderService.answer(full);
  EXPECT_EQ(answers(first),
            Strings{"if(zodLocation.cbGetAddress!=null){zodLocation.cbGetAddress(0,0,'中国 北京市 "
                    "北京市 东城区 长安街1号');}"});

  // Absent parts leave no double space. A number without a street is set off by a space, as in "UK
  // 10", and percent escapes are decoded, so "A%20B" reads "A B".
  struct Case {
    platform::Placemark placemark;
    std::string text;
  } cases[] = {
      {{"UK", "England", "London", std::nullopt, "Downing St", std::nullopt},
       "UK England London Downing St"},
      {{"UK", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "10"}, "UK 10"},
      {{"A%20B", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "A B"},
  };
  for (const Case& c : cases) {
    first.call("zodLocation", "getAddress", {"1", "2"});
    first.platform.geocoderService.answer(c.placemark);
    EXPECT_EQ(answers(first),
              Strings{"if(zodLocation.cbGetAddress!=null){zodLocation.cbGetAddress(0,0,'" + c.text +
                      "');}"});
  }
  // No address, or a failure: no answer.
  first.call("zodLocation", "getAddress", {"1", "2"});
  first.platform.geocoderService.answer(platform::Placemark{});
  first.call("zodLocation", "getAddress", {"1", "2"});
  first.platform.geocoderService.answer(std::nullopt);
  EXPECT_TRUE(answers(first).empty());
}

TEST_F(LocationPluginTest, ANewAddressRequestReplacesTheOldOne) {
  first.call("zodLocation", "openLocation");
  first.call("zodLocation", "getAddress", {"1", "2"});
  first.call("zodLocation", "getAddress", {"3", "4"});
  platform::Placemark place;
  // An empty placemark gives no answer in any case, so the silence checked below would prove
  // nothing without some text here.
  place.country = "X";
  first.platform.geocoderService.answer(place);  // the first, cancelled
  EXPECT_TRUE(answers(first).empty());
  // The geocoder answers requests in the order they were asked, so this one belongs to the second
  // request, which is still wanted.
  first.platform.geocoderService.answer(place);
  EXPECT_EQ(answers(first).size(), 1u);
}

TEST_F(LocationPluginTest, NoGeocoderOrNoLocationNamesTheSetting) {
  first.platform.hasGeocoder = false;
  // The open has to come first: without it getAddress stops before it needs a geocoder, and the
  // setting would not be named.
  first.call("zodLocation", "openLocation");
  const Strings lines = first.call("zodLocation", "getAddress", {"1", "2"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CORVANE_GEOCODER_URL"), std::string::npos) << lines[0];
}

// --- zodSensor on a fake IIO folder ---------------------------------------------------------

class SensorPluginTest : public ::testing::Test {
 protected:
  SensorPluginTest() {
    harness.registerPlugin<EUExSensor>("EUExSensor");
    // Swaps in a reader of the test's own folder, so no hardware is needed.
    harness.platform.sensorService = &sensors;
  }
  // Writes one file per attribute, each holding its value and a line end. Calling it again for the
  // same folder overwrites the values.
  void writeDevice(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::filesystem::create_directories(root / folder);
    for (const auto& [name, value] : attributes) {
      std::ofstream(root / folder / name) << value << "\n";
    }
  }
  // Lines evaluated in the page while the loop's clock moves `ms` on.
  Strings after(int ms) {
    // The clock moves first and the lines are taken after, so the result holds what came due in
    // this span, plus lines not yet taken.
    harness.platform.loop.advance(std::chrono::milliseconds(ms));
    return withoutWarnings(harness.takeEvaluated());
  }

  PluginHarness harness;
  // The folder needs the harness's home and the reader needs the folder, so these members must
  // stay in this order. The folder itself does not exist until writeDevice() makes it.
  std::filesystem::path root = harness.home() / "iio";
  platform::IioSensors sensors{root};
};

TEST_F(SensorPluginTest, AccelerometerStreamsTenTimesASecondInTenthsOfG) {
  // Raw times scale is m/s²: 980665 * 0.00001 = 9.80665, which is 1 g and so 10 tenths. For z,
  // -1.96133 is -0.2 g, or -2 tenths.
  writeDevice("iio:device0", {{"in_accel_x_raw", "0"},
                              {"in_accel_y_raw", "980665"},
                              {"in_accel_z_raw", "-196133"},
                              {"in_accel_scale", "0.00001"}});
  harness.call("zodSensor", "open", {"1"});
  EXPECT_TRUE(after(1000).empty()) << "a second argument must be present";
  // An empty second argument is enough; it has to be there, not to say anything.
  harness.call("zodSensor", "open", {"1", ""});
  harness.call("zodSensor", "open", {"1", "again"});  // already on: one stream
  const Strings lines = after(1000);
  // One reading per 100 ms makes ten in a second. A second stream from the repeated open would
  // make twenty.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0],
            "if(zodSensor.onAccelerometerChange !=null){zodSensor.onAccelerometerChange(0.000000,"
            "10.000000,-2.000000)}");
  harness.call("zodSensor", "close", {"1"});
  EXPECT_TRUE(after(1000).empty());
}

TEST_F(SensorPluginTest, MagnetometerInMicroteslaAndOtherTypesIgnored) {
  // Raw times scale is in gauss, and 1 gauss is 100 microtesla: 25 * 0.01 = 0.25 gauss = 25
  // microtesla.
  writeDevice("iio:device1", {{"in_magn_x_raw", "25"},
                              {"in_magn_y_raw", "-10"},
                              {"in_magn_z_raw", "40"},
                              {"in_magn_scale", "0.01"}});
  // Type 2 starts no stream, even with a device folder present.
  harness.call("zodSensor", "open", {"2", "x"});
  EXPECT_EQ(after(500), Strings{});
  harness.call("zodSensor", "open", {"3", "x"});
  harness.call("zodSensor", "open", {"3", "x"});
  const Strings lines = after(200);
  // Two readings in 200 ms; the repeated open of type 3 added none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "if(zodSensor.onMagneticChange !=null){zodSensor.onMagneticChange(25.000000,-10.000000,"
            "40.000000)}");
  harness.loadPage(harness.web().currentUrl());  // cleaning stops it
  harness.takeEvaluated();                       // the new page's own start
  EXPECT_EQ(after(500), Strings{});
}

TEST_F(SensorPluginTest, NoSensorNamesTheSettingAndSendsNothing) {
  // The sensor folder has not been made yet, so the single line is the warning and no stream
  // starts.
  const Strings lines = harness.call("zodSensor", "open", {"1", "x"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CORVANE_IIO_ROOT"), std::string::npos) << lines[0];
  EXPECT_TRUE(after(1000).empty());
  // A sensor that goes away mid-stream stops its readings.
  writeDevice("iio:device0", {{"in_magn_x_raw", "1"},
                              {"in_magn_y_raw", "1"},
                              {"in_magn_z_raw", "1"},
                              {"in_magn_scale", "1"}});
  // The files were written after the failed open and are found now, so a failure is not
  // remembered.
  harness.call("zodSensor", "open", {"3", "x"});
  EXPECT_EQ(after(100).size(), 1u);
  // Takes the files away under a running stream; the readings after this yield no line, not stale
  // or zero values.
  std::filesystem::remove_all(root);
  EXPECT_TRUE(after(1000).empty());
}

}  // namespace
}  // namespace corvane
