#pragma once

#include <cstdint>
#include <optional>

namespace corvane {

// The port WebKit's remote inspector is offered on unless it is taken.
constexpr std::uint16_t kDefaultInspectorPort = 9222;

// A port on 127.0.0.1 that nothing listens on now: `preferred` when it is
// free, otherwise one the system hands out. Nothing when no port can be
// bound at all.
std::optional<std::uint16_t> freeLoopbackPort(std::uint16_t preferred);

}  // namespace corvane
