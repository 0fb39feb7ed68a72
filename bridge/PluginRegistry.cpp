/*
 * Keeps one factory for each plugin class name and derives such class names from the names of
 * script objects.
 */
#include "bridge/PluginRegistry.h"

namespace corvane {

void PluginRegistry::registerClass(const std::string& className, Factory factory) {
  // Registering a name again replaces its earlier factory.
  factories_[className] = std::move(factory);
}

std::unique_ptr<EUExBase> PluginRegistry::create(const std::string& className,
                                                 PluginHost* view) const {
  auto it = factories_.find(className);
  if (it == factories_.end()) {
    return nullptr;
  }
  return it->second(view);
}

std::optional<std::string> PluginRegistry::classNameForObject(const std::string& objectName) {
  // A longer name is needed so that something follows the prefix.
  if (objectName.size() <= 3) {
    return std::nullopt;
  }
  return "EUEx" + objectName.substr(3);
}

}  // namespace corvane
