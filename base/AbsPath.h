#pragma once

#include <optional>
#include <string>

#include "base/WidgetPlace.h"

namespace corvane::base {

// Turns a path argument of a plugin method into a file-system path, resolved
// against the page at `currentUrl`; `widget` is asked only for the
// "wgt://", "res://" and "wgts://" schemes. Absent when a relative path
// has no page to resolve against.
std::optional<std::string> resolveAbsPath(const std::string& path, const std::string& currentUrl,
                                          const WidgetPlaceLookup& widget);

}  // namespace corvane::base
