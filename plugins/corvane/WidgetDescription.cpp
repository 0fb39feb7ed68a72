/*
 * Walks a table that pairs member names with pointers to the widget's optional strings, so an
 * absent field yields no member while a present but empty one yields "".
 */
#include "plugins/corvane/WidgetDescription.h"

#include <nlohmann/json.hpp>

namespace corvane {

std::string widgetDescriptionJson(const WWidget& widget) {
  nlohmann::json description = nlohmann::json::object();
  const std::pair<const char*, const std::optional<std::string>*> members[] = {
      {"appId", &widget.appId},   {"widgetId", &widget.widgetId}, {"name", &widget.widgetName},
      {"icon", &widget.iconPath}, {"version", &widget.ver},
  };
  for (const auto& [member, field] : members) {
    if (*field) {
      description[member] = **field;
    }
  }
  // Invalid UTF-8 becomes U+FFFD here; the library's default handler would throw instead.
  return description.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace corvane
