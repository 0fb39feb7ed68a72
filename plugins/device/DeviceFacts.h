#pragma once

#include <optional>
#include <string>

namespace corvane {

namespace platform {
class Platform;
}

namespace device {

// One entry of the fact table: its key and its value.
struct DeviceFact {
  std::string key;
  std::string value;
};

// Computes the fact with `id` (0 to 14) and nothing else; absent for an id
// outside the table. `homePath` is the application's home folder,
// `widgetAppId` the app id of the asking page's widget.
std::optional<DeviceFact> deviceFact(int id, platform::Platform& platform,
                                     const std::string& homePath, const std::string& widgetAppId);

// The device identifier one widget sees: a keyed digest of its app id under
// the home's secret. Widgets cannot link their users through it, nor can
// one home's identifiers be told from another's.
std::string widgetDeviceIdentifier(const std::string& secret, const std::string& widgetAppId);

// Free bytes of the file system holding `path` (every free block, also
// those kept for the administrator) as decimal text; "-1" when it cannot be
// queried.
std::string freeDiskBytes(const std::string& path);

// The operating system's version as the system reports it: the kernel's
// release (uname -r).
std::string systemVersionText();

}  // namespace device
}  // namespace corvane
