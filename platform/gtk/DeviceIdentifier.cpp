#include "platform/gtk/DeviceIdentifier.h"

#include <glib.h>

#include <fstream>

#include "platform/SettingsStore.h"

namespace corvane::platform::gtk {
namespace {

constexpr const char* kInstallationIdKey = "installationId";

}  // namespace

std::string deviceIdentifierFor(std::string_view machineId, std::string_view applicationId) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(machineId.data()),
                    static_cast<gssize>(machineId.size()));
  // A separator no id contains, so ("ab", "c") and ("a", "bc") differ.
  const guchar separator = '\n';
  g_checksum_update(checksum, &separator, 1);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(applicationId.data()),
                    static_cast<gssize>(applicationId.size()));
  std::string hex = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return hex;
}

std::optional<std::string> readMachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id && !id.empty()) {
      return id;
    }
  }
  return std::nullopt;
}

std::string deviceIdentifier(std::string_view applicationId, SettingsStore& settings) {
  if (auto machineId = readMachineId()) {
    return deviceIdentifierFor(*machineId, applicationId);
  }
  auto installationId = settings.get(kInstallationIdKey);
  if (!installationId) {
    char* uuid = g_uuid_string_random();
    installationId = uuid;
    g_free(uuid);
    settings.set(kInstallationIdKey, *installationId);
  }
  return deviceIdentifierFor(*installationId, applicationId);
}

}  // namespace corvane::platform::gtk
