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
// outside the table. `homePath` is the application's home folder.
std::optional<DeviceFact> deviceFact(int id, platform::Platform& platform,
                                     const std::string& homePath);

// Free bytes of the file system holding `path` (every free block, also
// those kept for the administrator) as decimal text; "-1" when it cannot be
// queried.
std::string freeDiskBytes(const std::string& path);

// The operating system's version as the system reports it: the kernel's
// release (uname -r).
std::string systemVersionText();

}  // namespace device
}  // namespace corvane
