#pragma once

#include <optional>
#include <string>

#include "widget/AllConfigParser.h"
#include "widget/WWidget.h"

namespace corvane {

// The "config.xml" at `path` as a dictionary the caller may extend with
// "widgetPath", "wgtType", "corvaneId" and "widgetId". Absent when there is
// no file at `path`; a malformed file gives what was read before the fault.
std::optional<ConfigDict> wgtParameters(const std::string& path);

// Builds a fresh record from a configuration dictionary. `deviceIdentifier`
// becomes the record's `imei`. Fields the dictionary does not supply keep
// their defaults; the start page and icon are joined to "widgetPath" the way
// the registry stores them (relative for installed widgets).
WidgetPtr dictToWgt(const ConfigDict& dictionary,
                    const std::optional<std::string>& deviceIdentifier);

// The integer value of a text the way configuration and registry values are
// read: leading blanks, an optional sign and the digits that follow; 0 when
// there are none, clamped to the int range.
int integerValueOfText(const std::string& text);

}  // namespace corvane
