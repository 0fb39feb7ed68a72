#pragma once

#include <string_view>

namespace corvane {

// The engine's debug log entry points. They take a format and its
// arguments and print nothing: nothing may depend on their messages.
template <typename... Args>
inline void ZDACNSLog(Args&&...) {}
template <typename... Args>
inline void ZDNSLog(Args&&...) {}
template <typename... Args>
inline void ZDLIFENSLog(Args&&...) {}
template <typename... Args>
inline void ZDThreadNSLog(Args&&...) {}
template <typename... Args>
inline void ZDMGNSLog(Args&&...) {}
template <typename... Args>
inline void YFNSLog(Args&&...) {}
template <typename... Args>
inline void LLNSLog(Args&&...) {}

// Prints one message to the system log, for the few paths that must be
// heard even in a release build.
void systemLog(std::string_view text);

}  // namespace corvane
