#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/EUExAction.h"
#include "bridge/EUExBase.h"

namespace corvane {

class PluginRegistry;
class PluginHost;

// The plugins of one page view, created on first use and kept for the life
// of the view.
class EUExManager {
 public:
  EUExManager(PluginHost* view, const PluginRegistry& registry);
  ~EUExManager();
  EUExManager(const EUExManager&) = delete;
  EUExManager& operator=(const EUExManager&) = delete;

  // Dispatches one command. Unknown objects, failed creation and unknown
  // methods drop the command.
  void doAction(const EUExAction& action);
  // Cleans every plugin, in creation order.
  void clean();
  // A new page starts loading in the view.
  void notifyDocChange() { clean(); }
  void stopAllNetService() { clean(); }

  // The plugin serving `objectName`, or null when none was created yet.
  EUExBase* plugin(const std::string& objectName) const;
  size_t pluginCount() const { return zodObjDict_.size(); }

 private:
  PluginHost* eBrwView_;
  const PluginRegistry& registry_;
  // Kept in creation order; there are only ever a handful per view.
  std::vector<std::pair<std::string, std::unique_ptr<EUExBase>>> zodObjDict_;
};

}  // namespace corvane
