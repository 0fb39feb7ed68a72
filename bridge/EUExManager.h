#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/EUExAction.h"
#include "bridge/EUExBase.h"

namespace corvane {

namespace platform {
class MainLoop;
}  // namespace platform
class PluginRegistry;
class PluginHost;

// The plugins of one page view, created on first use and kept for the life
// of the view, and the commands of the view's page on their way to them.
class EUExManager {
 public:
  // Plugin calls that run longer than this are written to the engine log.
  static constexpr std::int64_t kSlowCallMs = 10;

  EUExManager(PluginHost* view, const PluginRegistry& registry, platform::MainLoop& loop);
  ~EUExManager();
  EUExManager(const EUExManager&) = delete;
  EUExManager& operator=(const EUExManager&) = delete;

  // Dispatches one command: at once, unless a plugin call is still running
  // (a plugin that spins the main loop) or earlier commands wait; then it
  // waits behind them for a later turn of the main loop. Unknown objects,
  // failed creation and unknown methods drop the command.
  void doAction(const EUExAction& action);
  // A command text ("object.method/?args") the page's bridge script handed
  // over; dispatched like doAction.
  void receiveCommand(const std::string& text);
  // Writes `message` to the page's console once per page and `key`.
  void warnPageOnce(const std::string& key, const std::string& message);
  // Cleans every plugin, in creation order.
  void clean();
  // A new page starts loading in the view: commands of the page being left
  // are dropped and the plugins cleaned.
  void notifyDocChange();
  void stopAllNetService() { clean(); }

  // The plugin serving `objectName`, or null when none was created yet.
  EUExBase* plugin(const std::string& objectName) const;
  size_t pluginCount() const { return zodObjDict_.size(); }
  // Commands waiting for a running plugin call to end.
  size_t waitingCommands() const { return waiting_.size(); }

 private:
  void enqueue(std::vector<EUExAction> actions);
  // Runs waiting commands until none is left or a plugin call is running.
  void runWaiting();
  void scheduleRun();
  void dispatch(const EUExAction& action);
  // Tells the page and the engine log that a call reached an object without
  // a plugin.
  void reportUnavailable(const EUExAction& action);
  EUExBase* pluginFor(const std::string& objectName);

  PluginHost* eBrwView_;
  // The calls without a plugin, and the warnings, already reported for the
  // current page.
  std::set<std::string> reportedUnavailable_;
  std::set<std::string> warned_;
  const PluginRegistry& registry_;
  platform::MainLoop& loop_;
  // Kept in creation order; there are only ever a handful per view.
  std::vector<std::pair<std::string, std::unique_ptr<EUExBase>>> zodObjDict_;
  std::deque<EUExAction> waiting_;
  bool dispatching_ = false;
  bool runScheduled_ = false;
  bool arrivedDuringCall_ = false;
  // Plugin calls may end this manager (a plugin closing its own view).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
