#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/EUExBase.h"
#include "bridge/PluginHost.h"

namespace corvane {

// Plugin classes by class name ("EUExWindow"); each entry makes a plugin
// bound to a page view.
class PluginRegistry {
 public:
  using Factory = std::function<std::unique_ptr<EUExBase>(PluginHost* view)>;

  void registerClass(const std::string& className, Factory factory);
  template <class Plugin>
  void registerClass(const std::string& className) {
    registerClass(className, [](PluginHost* view) { return std::make_unique<Plugin>(view); });
  }
  // Null when no class of that name is registered or creation failed.
  std::unique_ptr<EUExBase> create(const std::string& className, PluginHost* view) const;
  bool contains(const std::string& className) const { return factories_.count(className) > 0; }

  // "zodWindow" → "EUExWindow": "EUEx" and the object name from its fourth
  // character on; absent for names of three characters or fewer.
  static std::optional<std::string> classNameForObject(const std::string& objectName);

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace corvane
