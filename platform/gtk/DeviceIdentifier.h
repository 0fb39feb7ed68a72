#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {
class SettingsStore;
}

namespace corvane::platform::gtk {

// The home's identifier secret: a random value made on first use and kept
// in `settings` (the home's Library), so each home has its own and keeps
// it. Nothing about the machine goes into it: two homes on one machine
// cannot be linked through the identifiers made from it.
std::string identifierSecret(SettingsStore& settings);

// The identifier the engine reports as the device's for `applicationId`:
// a keyed digest of the application id under the home's secret.
std::string deviceIdentifierFor(std::string_view secret, std::string_view applicationId);

}  // namespace corvane::platform::gtk
