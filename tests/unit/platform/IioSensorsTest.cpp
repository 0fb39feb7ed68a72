/*
 * Imitates the IIO device tree of Linux in a temporary folder, with a directory for each device
 * and a file for each attribute, and lets IioSensors read it. A reading is raw count times scale,
 * converted to g or microtesla, and is empty when a part of it is missing or damaged. The same
 * object is asked again after files change, since it must not hold on to old values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/IioSensors.h"
#include "support/TempDir.h"

namespace corvane::platform {
namespace {

using testing::TempDir;

// Replaces only the attributes named and leaves the device's other files alone, so a second call
// can change a single value.
void writeAttributes(const std::filesystem::path& device,
                     const std::map<std::string, std::string>& attributes) {
  std::filesystem::create_directories(device);
  for (const auto& [name, value] : attributes) {
    std::ofstream(device / name) << value << "\n";
  }
}

TEST(IioSensorsTest, ReadingsAreScaledToGAndMicrotesla) {
  TempDir root;
  // A light sensor first: it has neither channel and must be passed over.
  writeAttributes(root / "iio:device0", {{"name", "als"}, {"in_illuminance_raw", "12"}});
  // One scale for all three axes, in m/s² per count. As 1 g is 9.80665 m/s², a count is a
  // thousandth of a g, and -100 counts read as -0.1 g.
  writeAttributes(root / "iio:device1", {{"in_accel_x_raw", "0"},
                                         {"in_accel_y_raw", "-100"},
                                         {"in_accel_z_raw", "1000"},
                                         {"in_accel_scale", "0.00980665"}});
  writeAttributes(root / "iio:device2", {{"in_magn_x_raw", "20"},
                                         {"in_magn_y_raw", "-4"},
                                         {"in_magn_z_raw", "0"},
                                         {"in_magn_x_scale", "0.01"},
                                         {"in_magn_y_scale", "0.02"},
                                         {"in_magn_z_scale", "0.01"}});
  IioSensors sensors(root.path());
  auto acceleration = sensors.acceleration();
  ASSERT_TRUE(acceleration.has_value());
  EXPECT_NEAR(acceleration->x, 0.0, 1e-9);
  EXPECT_NEAR(acceleration->y, -0.1, 1e-9);
  EXPECT_NEAR(acceleration->z, 1.0, 1e-9);
  auto field = sensors.magneticField();
  ASSERT_TRUE(field.has_value());
  EXPECT_NEAR(field->x, 20.0, 1e-9) << "20 × 0.01 gauss = 0.2 gauss = 20 µT";
  // -4 × 0.02 gauss = -0.08 gauss, and at 100 µT to the gauss that is -8 µT. With the scale of x
  // it would be -4.
  EXPECT_NEAR(field->y, -8.0, 1e-9) << "the axis's own scale";
  EXPECT_NEAR(field->z, 0.0, 1e-9);

  // The readings follow the files: the engine polls them.
  writeAttributes(root / "iio:device1", {{"in_accel_x_raw", "500"}});
  EXPECT_NEAR(sensors.acceleration()->x, 0.5, 1e-9);
}

TEST(IioSensorsTest, MissingOrDamagedSensorsReadAsNone) {
  TempDir root;
  IioSensors none(root / "does-not-exist");
  EXPECT_FALSE(none.acceleration().has_value());
  EXPECT_FALSE(none.magneticField().has_value());

  writeAttributes(root / "iio:device0",
                  {{"in_accel_x_raw", "1"}, {"in_accel_y_raw", "1"}, {"in_accel_z_raw", "1"}});
  IioSensors noScale(root.path());
  EXPECT_FALSE(noScale.acceleration().has_value()) << "no scale: no unit to report";

  // The scale is there now, so only the unreadable z is left to fail: two good axes do not make a
  // reading.
  writeAttributes(root / "iio:device0", {{"in_accel_scale", "1"}, {"in_accel_z_raw", "garbage"}});
  EXPECT_FALSE(noScale.acceleration().has_value());
}

}  // namespace
}  // namespace corvane::platform
