/*
 * Turns the server's JSON into app items, either a single object or a named list inside a reply.
 * Both go through appFromObject(), which insists on a decimal app id and lets other members be
 * empty. Parsing runs without exceptions, so malformed text ends as nullopt or as a reply left at
 * its default kind.
 */
#include "appcenter/AppItem.h"

#include <nlohmann/json.hpp>

#include "appcenter/WidgetInstall.h"

namespace corvane {

namespace {

// Members may come as text or as numbers; anything else reads as empty.
std::string member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end())
    return {};
  if (it->is_string())
    return it->get<std::string>();
  // Integers are tested first because is_number() is true for them too. 12 becomes "12", and 1.5
  // goes through dump() to become "1.5".
  if (it->is_number_integer())
    return std::to_string(it->get<long long>());
  if (it->is_number())
    return it->dump();
  return {};
}

std::optional<AppItem> appFromObject(const nlohmann::json& object) {
  if (!object.is_object())
    return std::nullopt;
  AppItem item;
  item.appId = member(object, "appId");
  if (!isDecimalAppId(item.appId))
    return std::nullopt;
  // The software id is the member "id", separate from "appId".
  item.softwareId = member(object, "id");
  item.appName = member(object, "name");
  item.appSize = member(object, "size");
  item.appMode = member(object, "createMethod");
  item.downloadUrl = member(object, "downloadUrl");
  item.appIconUrl = member(object, "iconLoc");
  return item;
}

}  // namespace

std::optional<AppItem> appFromJson(std::string_view json) {
  const auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  // Text that fails to parse gives a discarded value, which is not an object and so yields
  // nullopt.
  return appFromObject(parsed);
}

AppListReply readAppList(std::string_view body, const std::string& name) {
  AppListReply reply;
  std::string_view trimmed = body;
  // The cast matters because std::isspace is undefined for negative char values.
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
    trimmed.remove_suffix(1);
  // Trimming comes first so that "-1" followed by a newline also counts as an empty list.
  if (trimmed.empty() || trimmed == "-1") {
    reply.kind = AppListReply::Kind::Empty;
    return reply;
  }
  const auto parsed = nlohmann::json::parse(trimmed, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object())
    return reply;
  const auto list = parsed.find(name);
  if (list == parsed.end() || !list->is_array())
    return reply;
  reply.kind = AppListReply::Kind::List;
  for (const auto& element : *list) {
    // An unusable element is dropped alone: three elements, one without an app id, give two apps.
    if (auto item = appFromObject(element))
      reply.apps.push_back(std::move(*item));
  }
  return reply;
}

}  // namespace corvane
