#pragma once

#include <optional>
#include <string>

namespace corvane::platform {

struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// The device's motion sensors, read on demand (the engine polls them on
// its main loop). Reads are quick file reads and never block.
class MotionSensors {
 public:
  virtual ~MotionSensors() = default;
  // The acceleration in g; absent when there is no accelerometer or it
  // could not be read.
  virtual std::optional<Vector3> acceleration() = 0;
  // The magnetic field in microtesla; absent as above.
  virtual std::optional<Vector3> magneticField() = 0;
  // Where the sensors are looked for, for messages to the author.
  virtual std::string place() const = 0;
};

}  // namespace corvane::platform
