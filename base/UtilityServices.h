#pragma once

#include <string>

namespace corvane {

namespace platform {
struct DeviceProfile;
}

// The process-wide values BUtility keeps, for the files that implement its
// device queries and file encryption. Set through the BUtility setters.
const platform::DeviceProfile* deviceProfileForUtilities();
const std::string& fileKeyForUtilities();

}  // namespace corvane
