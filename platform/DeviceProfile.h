#pragma once

#include <string>

namespace corvane::platform {

enum class DeviceIdiom { Phone, Tablet };

// Facts about the (emulated) device the engine presents to pages.
struct DeviceProfile {
  std::string model = "iPhone";         // hardware model identifier
  std::string systemVersion = "6.1.3";  // operating-system version
  // The screen in points, the portrait way round (the width is the shorter
  // side). On the desktop the screen is the window, and these follow it.
  int screenWidth = 320;
  int screenHeight = 480;
  int statusBarHeight = 20;  // points
  DeviceIdiom idiom = DeviceIdiom::Phone;
  std::string deviceIdentifier;  // stable per home and application, never the raw machine id
  // A random value kept in the home and never shown to pages; the
  // identifiers each widget sees are made from it.
  std::string identifierSecret;
};

}  // namespace corvane::platform
