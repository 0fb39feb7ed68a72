#pragma once

#include <string>

namespace corvane {

// The process-wide value BUtility keeps for the file that implements its
// file encryption. Set through the BUtility setters.
const std::string& fileKeyForUtilities();

}  // namespace corvane
