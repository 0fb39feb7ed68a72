#pragma once

#include <string>

#include "widget/WWidget.h"

namespace corvane {

// The JSON text page script receives for a widget: "appId", "widgetId",
// "name", "icon" and "version", each only when the record has it.
std::string widgetDescriptionJson(const WWidget& widget);

}  // namespace corvane
