#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {
class SettingsStore;
}

namespace corvane::platform::gtk {

// The identifier the engine reports as the device's: a SHA-256 digest (hex)
// of the machine id and the application id. Different applications on one
// machine get unrelated identifiers, and the machine id cannot be read back.
std::string deviceIdentifierFor(std::string_view machineId, std::string_view applicationId);

// The machine id of systemd or D-Bus, if the system has one.
std::optional<std::string> readMachineId();

// deviceIdentifierFor with this machine's id. Without one, a random id is
// made once and kept in `settings`, which still gives one stable value per
// installation.
std::string deviceIdentifier(std::string_view applicationId, SettingsStore& settings);

}  // namespace corvane::platform::gtk
