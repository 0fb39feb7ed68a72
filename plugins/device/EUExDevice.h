#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "platform/MainLoop.h"

namespace corvane {

// zodDevice: one fact about the device per call, and the vibration, which
// the desktop shows as a shake of the engine's window.
class EUExDevice : public EUExPlugin<EUExDevice> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (id) → "zodDevice.cbGetInfo" (0, 1, {"key":"value"}); an id outside
  // the table answers an empty object.
  void getInfo(const std::vector<std::string>& args);
  // (milliseconds): pulses every 0.5 s until the time is up. Ignored while
  // a vibration runs.
  void vibrate(const std::vector<std::string>& args);
  // Stops a running vibration.
  void cancelVibrate(const std::vector<std::string>& args);

  // A vibration goes on across page loads, as on the phone; it ends with
  // the plugin, which dies with its page view.
  bool isVibrating() const { return vibrateTimer_.active() || times_.active(); }

 private:
  void pulse();
  void stopVibrating();

  platform::TimerHandle vibrateTimer_;
  platform::TimerHandle times_;
};

}  // namespace corvane
