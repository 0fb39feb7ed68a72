#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/MainLoop.h"
#include "platform/MotionSensors.h"

namespace corvane {

// zodSensor: accelerometer (type 1) and magnetometer (type 3) readings,
// polled ten times a second on the main loop while the page wants them.
class EUExSensor : public EUExPlugin<EUExSensor> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (type, anything): starts the sensor of that type when it is off.
  void open(const std::vector<std::string>& args);
  // (type): stops it.
  void close(const std::vector<std::string>& args);

  void clean() override;

 private:
  // One sensor's state: `on` from open to close, even when the sensor
  // could not be read (as on the phone, a later open then does nothing
  // until the page closes it); the timer runs while readings arrive.
  struct Stream {
    bool on = false;
    platform::TimerHandle timer;
  };
  enum class Kind { Accelerometer, Magnetometer };
  void start(Kind kind);
  void poll(Kind kind);
  Stream& stream(Kind kind) { return kind == Kind::Accelerometer ? accelerometer_ : magnetometer_; }

  Stream accelerometer_;
  Stream magnetometer_;
};

}  // namespace corvane
