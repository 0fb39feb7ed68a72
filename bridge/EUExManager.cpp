#include "bridge/EUExManager.h"

#include "bridge/PluginRegistry.h"

namespace corvane {

EUExManager::EUExManager(PluginHost* view, const PluginRegistry& registry)
    : eBrwView_(view), registry_(registry) {
  zodObjDict_.reserve(5);
}

EUExManager::~EUExManager() {
  // Plugins end newest first; each may still answer its page while it ends.
  while (!zodObjDict_.empty()) {
    zodObjDict_.pop_back();
  }
}

EUExBase* EUExManager::plugin(const std::string& objectName) const {
  for (const auto& [name, object] : zodObjDict_) {
    if (name == objectName) {
      return object.get();
    }
  }
  return nullptr;
}

void EUExManager::doAction(const EUExAction& action) {
  if (!action.mClassName) {
    return;
  }
  const std::string& objectName = *action.mClassName;
  EUExBase* target = plugin(objectName);
  if (target == nullptr) {
    auto className = PluginRegistry::classNameForObject(objectName);
    if (!className) {
      return;
    }
    auto created = registry_.create(*className, eBrwView_);
    if (!created) {
      return;
    }
    target = created.get();
    zodObjDict_.emplace_back(objectName, std::move(created));
  }
  if (!action.mMethodName) {
    return;
  }
  target->invokeMethod(*action.mMethodName, action.mArguments);
}

void EUExManager::clean() {
  for (auto& entry : zodObjDict_) {
    entry.second->clean();
  }
}

}  // namespace corvane
