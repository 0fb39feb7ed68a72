/*
 * Answers numbered questions about the device with a name and a text value. deviceFact picks the
 * fact by id and fetches just that value, from the device profile, the network state, the settings
 * or a system call, so disk and kernel are queried only when asked for. Yes-or-no facts come out
 * as "1" or "0", and other helpers use small numeric codes, also as text.
 */
#include "plugins/device/DeviceFacts.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/BUtility.h"
#include "base/KeyedDigest.h"
#include "platform/Platform.h"

namespace corvane::device {
namespace {

// Models without a camera.
constexpr std::array<const char*, 6> kModelsWithoutCamera = {"iPod1,1", "iPod2,1", "iPod2,2",
                                                             "iPod3,1", "iPad1,1", "i386"};

std::string flag(bool on) {
  return on ? "1" : "0";
}

// Compares the model as translated by BUtility::platform, not the raw profile text. A model
// outside the list counts as having a camera.
bool hasCamera(const platform::DeviceProfile& profile) {
  const std::string model = BUtility::platform(profile.model);
  for (const char* without : kModelsWithoutCamera) {
    if (model == without) {
      return false;
    }
  }
  return true;
}

// The tablet test comes first, so a device with the Tablet idiom gives "1" whatever its model
// says.
std::string deviceType(const platform::DeviceProfile& profile) {
  if (profile.model == "iPad" || profile.idiom == platform::DeviceIdiom::Tablet) {
    return "1";
  }
  return profile.model == "iPod touch" ? "2" : "0";
}

// The connection check overrides the path: a Wifi path still gives "-1" when that check says no.
std::string connectStatus(const platform::Reachability& reachability) {
  if (!BUtility::isConnected(reachability.isConnected())) {
    return "-1";
  }
  switch (reachability.path()) {
    case platform::NetworkPath::None:
      return "-1";
    case platform::NetworkPath::Wifi:
      return "0";
    case platform::NetworkPath::Cellular:
      return "1";
  }
  // Reached only if path() returns a value outside the three enumerators.
  return "";
}

}  // namespace

std::string systemVersionText() {
  utsname names{};
  if (::uname(&names) != 0) {
    return "";
  }
  return names.release;
}

std::string freeDiskBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    // Copied at once, because the calls that build and write the log line may change errno.
    const int code = errno;
    BUtility::writeLog("Error Obtaining File System Info: Domain = NSPOSIXErrorDomain, Code = " +
                       std::to_string(code));
    return "-1";
  }
  // Sixty-four bits: a disk with more than 4 GB free must not wrap.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(info.f_frsize) * static_cast<std::uint64_t>(info.f_bfree);
  // For example, 4096-byte fragments with 2000000 free give 8192000000, which is beyond the 32-bit
  // limit of 4294967296.
  return std::to_string(bytes);
}

// The digested text includes the app id, which ties the identifier to one widget under one secret.
// Changing the prefix or the secret would change the identifiers pages already know.
std::string widgetDeviceIdentifier(const std::string& secret, const std::string& widgetAppId) {
  return base::keyedDigest(secret, "widget\n" + widgetAppId);
}

std::optional<DeviceFact> deviceFact(int id, platform::Platform& platform,
                                     const std::string& homePath, const std::string& widgetAppId) {
  const platform::DeviceProfile& profile = platform.deviceProfile();
  const platform::Reachability& network = platform.reachability();
  switch (id) {
    case 0:
      return DeviceFact{"cpu", "0"};
    case 1:
      return DeviceFact{"os", systemVersionText()};
    case 2:
      return DeviceFact{"manufacturer", "Apple"};
    case 3:
      return DeviceFact{"keyboard", "0"};
    case 4:
      return DeviceFact{"blueTooth", "0"};
    case 5:
      return DeviceFact{"wifi", flag(network.path() == platform::NetworkPath::Wifi)};
    case 6:
      return DeviceFact{"camera", flag(hasCamera(profile))};
    case 7:
      return DeviceFact{"gps", flag(network.path() == platform::NetworkPath::Wifi)};
    case 8:
      return DeviceFact{"gprs", flag(network.path() == platform::NetworkPath::Cellular)};
    case 9:
      return DeviceFact{"touch", "1"};
    case 10:
      // Carries the widget's own digest, not a hardware number.
      return DeviceFact{"imei", widgetDeviceIdentifier(profile.identifierSecret, widgetAppId)};
    case 11:
      return DeviceFact{"deviceToken", platform.settings().get("deviceToken").value_or("")};
    case 12:
      return DeviceFact{"deviceType", deviceType(profile)};
    case 13:
      return DeviceFact{"connectStatus", connectStatus(network)};
    case 14:
      return DeviceFact{"restDiskSize", freeDiskBytes(homePath)};
    default:
      // An unknown id gives no fact at all, unlike a known one whose value is empty, such as a
      // deviceToken that was not stored.
      return std::nullopt;
  }
}

}  // namespace corvane::device
