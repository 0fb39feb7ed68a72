/*
 * Polls two motion sensors on main-loop timers and sends the readings to the page as script calls.
 * open and close map a type number to one of two independent streams; start() marks the stream on,
 * tries one reading and sets up a repeating timer, and each tick runs poll(). A failed reading
 * drops the timer but leaves the stream on, so the page must close it before open can start it
 * again.
 */
#include "plugins/location/EUExSensor.h"

#include <charconv>
#include <chrono>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {
namespace {

constexpr std::chrono::milliseconds kInterval{100};
constexpr int kAccelerometer = 1;
constexpr int kMagnetometer = 3;
// The page hears the acceleration in g times ten.
constexpr double kAccelerationFactor = 10.0;

// The longest float in fixed form has 39 digits before the point, so sign, point and six decimals
// fit easily in 64 characters. The output has a decimal point in any locale, which keeps the
// commas of threeValues() the only separators.
std::string sixDecimals(float value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                 std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(text, end) : std::string("0.000000");
}

std::string threeValues(float x, float y, float z) {
  return sixDecimals(x) + "," + sixDecimals(y) + "," + sixDecimals(z);
}

}  // namespace

const EUExSensor::MethodTable& EUExSensor::methodTable() {
  static const MethodTable table{
      {"open", &EUExSensor::open},
      {"close", &EUExSensor::close},
  };
  return table;
}

void EUExSensor::open(const std::vector<std::string>& args) {
  // The second argument is required but its value is not used. close() has no such check.
  if (args.size() < 2) {
    return;
  }
  // Types other than 1 and 3 are ignored without a message.
  const int type = opIdValue(args[0]);
  if (type == kAccelerometer) {
    start(Kind::Accelerometer);
  } else if (type == kMagnetometer) {
    start(Kind::Magnetometer);
  }
}

void EUExSensor::close(const std::vector<std::string>& args) {
  const int type = opIdValue(arg(args, 0));
  if (type == kAccelerometer) {
    // A fresh Stream replaces both parts: the old timer handle goes and the flag returns to off,
    // which lets a later open start again.
    accelerometer_ = Stream{};
  } else if (type == kMagnetometer) {
    magnetometer_ = Stream{};
  }
}

void EUExSensor::clean() {
  accelerometer_ = Stream{};
  magnetometer_ = Stream{};
}

void EUExSensor::start(Kind kind) {
  Stream& s = stream(kind);
  if (s.on || meBrwView() == nullptr) {
    return;
  }
  // Set before the sensor is tried, so repeated opens on a system without one warn once, not each
  // time.
  s.on = true;
  platform::MotionSensors* sensors = meBrwView()->platform().motionSensors();
  // The reading serves only as a test and is thrown away; the page's values come from poll().
  const bool available =
      sensors != nullptr &&
      (kind == Kind::Accelerometer ? sensors->acceleration() : sensors->magneticField());
  if (!available) {
    warnAuthor(std::string("corvane: zodSensor.open: no ") +
               (kind == Kind::Accelerometer ? "accelerometer" : "magnetometer") + " found in " +
               (sensors != nullptr ? sensors->place() : std::string("this system")) +
               " (set iio_root in Info.json or CORVANE_IIO_ROOT)");
    return;
  }
  // The handle is kept in the stream, a member of this object, because the callback uses the
  // captured pointer.
  s.timer = meBrwView()->platform().mainLoop().addTimer(kInterval, platform::TimerRepeat::Repeating,
                                                        [this, kind] { poll(kind); });
}

void EUExSensor::poll(Kind kind) {
  platform::MotionSensors* sensors =
      meBrwView() != nullptr ? meBrwView()->platform().motionSensors() : nullptr;
  // Nothing is sent on this tick and the timer stays, unlike a failed reading below, which ends
  // the polling.
  if (sensors == nullptr) {
    return;
  }
  if (kind == Kind::Accelerometer) {
    auto reading = sensors->acceleration();
    if (!reading) {
      accelerometer_.timer.reset();  // the readings stop; the sensor stays on
      return;
    }
    const float x = static_cast<float>(reading->x);
    const float y = static_cast<float>(reading->y);
    const float z = static_cast<float>(reading->z);
    // A reading of 0.5, 0 and -1 reaches the page as 5.000000,0.000000,-10.000000.
    evaluateInView("if(zodSensor.onAccelerometerChange !=null){zodSensor.onAccelerometerChange(" +
                   threeValues(static_cast<float>(x * kAccelerationFactor),
                               static_cast<float>(y * kAccelerationFactor),
                               static_cast<float>(z * kAccelerationFactor)) +
                   ")}");
  } else {
    auto reading = sensors->magneticField();
    if (!reading) {
      magnetometer_.timer.reset();
      return;
    }
    // Magnetic values go out unscaled, in the unit the sensor service gives.
    evaluateInView("if(zodSensor.onMagneticChange !=null){zodSensor.onMagneticChange(" +
                   threeValues(static_cast<float>(reading->x), static_cast<float>(reading->y),
                               static_cast<float>(reading->z)) +
                   ")}");
  }
}

}  // namespace corvane
