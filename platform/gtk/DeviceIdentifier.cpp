#include "platform/gtk/DeviceIdentifier.h"

#include <glib.h>

#include "base/KeyedDigest.h"
#include "platform/SettingsStore.h"

namespace corvane::platform::gtk {
namespace {

constexpr const char* kSecretKey = "identifierSecret";

}  // namespace

std::string identifierSecret(SettingsStore& settings) {
  if (auto kept = settings.get(kSecretKey); kept && !kept->empty()) {
    return *kept;
  }
  // Two random UUIDs: 244 random bits from GLib's generator.
  std::string secret;
  for (int i = 0; i < 2; ++i) {
    char* uuid = g_uuid_string_random();
    secret += uuid;
    g_free(uuid);
  }
  settings.set(kSecretKey, secret);
  // Written at once: identifiers already handed out must not change should
  // the engine be killed before its next write.
  settings.flush();
  return secret;
}

std::string deviceIdentifierFor(std::string_view secret, std::string_view applicationId) {
  return base::keyedDigest(secret, "device\n" + std::string(applicationId));
}

}  // namespace corvane::platform::gtk
