#include "plugins/device/EUExDevice.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/device/DeviceFacts.h"
#include "plugins/filemgr/NumericArgument.h"

namespace corvane {
namespace {

constexpr std::chrono::milliseconds kPulseInterval{500};

// The duration argument: percent-escapes removed, then read as a decimal
// number; text that is not one reads as 0.
double durationMs(const std::string& text) {
  const std::string plain = BUtility::unescapePercent(text).value_or("");
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  if (end == plain.c_str() || !std::isfinite(value)) {
    return 0;
  }
  return value;
}

}  // namespace

const EUExDevice::MethodTable& EUExDevice::methodTable() {
  static const MethodTable table{
      {"getInfo", &EUExDevice::getInfo},
      {"vibrate", &EUExDevice::vibrate},
      {"cancelVibrate", &EUExDevice::cancelVibrate},
  };
  return table;
}

void EUExDevice::getInfo(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const int id = filemgr::intValue(arg(args, 0));
  nlohmann::json answer = nlohmann::json::object();
  if (auto fact = device::deviceFact(id, meBrwView()->platform(), BUtility::homePath(),
                                     meBrwView()->widgetAppId().value_or(""))) {
    answer[fact->key] = fact->value;
  }
  jsSuccessWithText("zodDevice.cbGetInfo", 0, kDataJson, answer.dump());
}

void EUExDevice::vibrate(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr || isVibrating()) {
    return;
  }
  const double duration = durationMs(arg(args, 0));
  platform::MainLoop& loop = meBrwView()->platform().mainLoop();
  const auto endAfter = std::chrono::milliseconds(
      static_cast<std::int64_t>(std::llround(std::max(0.0, std::min(duration, 1e12)))));
  // The end timer is made first so that, due together with a pulse (2000
  // ms), it wins: a vibration of N ms pulses at every whole 0.5 s before N.
  times_ = loop.addTimer(endAfter, platform::TimerRepeat::Once, [this] { stopVibrating(); });
  vibrateTimer_ =
      loop.addTimer(kPulseInterval, platform::TimerRepeat::Repeating, [this] { pulse(); });
}

void EUExDevice::cancelVibrate(const std::vector<std::string>&) {
  stopVibrating();
}

void EUExDevice::pulse() {
  BUtility::writeLog("vibrate");
  meBrwView()->platform().window().shake();
}

void EUExDevice::stopVibrating() {
  vibrateTimer_.reset();
  times_.reset();
}

}  // namespace corvane
