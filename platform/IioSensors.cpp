/*
 * Reads three-axis samples from sysfs attribute files, afresh on each call. Both public readings
 * share read(), which picks the first matching device in name order, combines raw value, offset
 * and scale for each axis, and applies the caller's factor to reach the promised unit.
 */
#include "platform/IioSensors.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace corvane::platform {
namespace {

constexpr double kStandardGravity = 9.80665;
constexpr double kMicroteslaPerGauss = 100.0;

// A number alone in a sysfs attribute file; absent when missing or not one.
std::optional<double> numberIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!in || !std::getline(in, text)) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // No digits at the start means no number; text after a number is ignored.
  if (end == text.c_str()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

IioSensors::IioSensors(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<Vector3> IioSensors::read(const std::string& channel, double factor) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root_, ec);
  if (ec) {
    return std::nullopt;
  }
  // Devices in the order of their names ("iio:device0" first), whatever
  // order the folder lists them in.
  std::vector<std::filesystem::path> devices;
  for (const auto& entry : it) {
    devices.push_back(entry.path());
  }
  std::sort(devices.begin(), devices.end());
  for (const std::filesystem::path& device : devices) {
    const std::string prefix = "in_" + channel + "_";
    // The x file alone selects the device. From here on a missing value ends the reading instead
    // of trying the next device.
    if (!std::filesystem::exists(device / (prefix + "x_raw"), ec)) {
      continue;
    }
    const auto sharedScale = numberIn(device / ("in_" + channel + "_scale"));
    const double sharedOffset = numberIn(device / ("in_" + channel + "_offset")).value_or(0.0);
    std::array<double, 3> values{};
    const std::array<const char*, 3> axes{"x", "y", "z"};
    for (size_t i = 0; i < axes.size(); ++i) {
      const std::string axis = prefix + axes[i];
      const auto raw = numberIn(device / (axis + "_raw"));
      const auto scale = numberIn(device / (axis + "_scale"));
      // Without any scale the raw count has no unit, so there is no reading at all.
      if (!raw || !(scale || sharedScale)) {
        return std::nullopt;
      }
      const double offset = numberIn(device / (axis + "_offset")).value_or(sharedOffset);
      // The offset counts in raw units, so it is added before scaling. A magnetometer raw value of
      // 500 with offset 0 and scale 0.001 is 0.5 gauss, times 100 gives 50 microtesla.
      values[i] = (*raw + offset) * scale.value_or(sharedScale.value_or(0.0)) * factor;
    }
    return Vector3{values[0], values[1], values[2]};
  }
  return std::nullopt;
}

std::optional<Vector3> IioSensors::acceleration() {
  return read("accel", 1.0 / kStandardGravity);
}

std::optional<Vector3> IioSensors::magneticField() {
  return read("magn", kMicroteslaPerGauss);
}

}  // namespace corvane::platform
