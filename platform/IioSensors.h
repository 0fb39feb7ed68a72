#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/MotionSensors.h"

namespace corvane::platform {

// The kernel's Industrial I/O devices in sysfs: the first device folder
// under the root with "in_accel_{x,y,z}_raw" is the accelerometer
// (raw × "in_accel_scale" in m/s², given here in g), the first with
// "in_magn_{x,y,z}_raw" the magnetometer (raw × "in_magn_scale" in gauss,
// given here in microtesla). A per-axis scale ("in_accel_x_scale") and an
// offset ("in_accel_offset", added to the raw value) are honoured.
class IioSensors final : public MotionSensors {
 public:
  explicit IioSensors(std::filesystem::path root);

  std::optional<Vector3> acceleration() override;
  std::optional<Vector3> magneticField() override;
  std::string place() const override { return root_.string(); }

 private:
  std::optional<Vector3> read(const std::string& channel, double factor);

  std::filesystem::path root_;
};

}  // namespace corvane::platform
