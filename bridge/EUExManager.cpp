#include "bridge/EUExManager.h"

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "bridge/PluginRegistry.h"
#include "platform/MainLoop.h"

namespace corvane {

EUExManager::EUExManager(PluginHost* view, const PluginRegistry& registry, platform::MainLoop& loop)
    : eBrwView_(view), registry_(registry), loop_(loop) {
  zodObjDict_.reserve(5);
}

EUExManager::~EUExManager() {
  *alive_ = false;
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
  enqueue({action});
}

void EUExManager::receiveCommand(const std::string& text) {
  enqueue({BUtility::convertToAction("zod://" + text)});
}

void EUExManager::warnPageOnce(const std::string& key, const std::string& message) {
  if (!warned_.insert(key).second) {
    return;
  }
  BUtility::writeLog(message);
  if (eBrwView_ != nullptr) {
    eBrwView_->evaluateScript("console.warn('" +
                              BUtility::getTransferredString(message).value_or("") + "');");
  }
}

void EUExManager::enqueue(std::vector<EUExAction> actions) {
  for (EUExAction& action : actions) {
    waiting_.push_back(std::move(action));
  }
  if (dispatching_) {
    // A plugin call is running and has spun the main loop: running more
    // here would nest one plugin call inside another. They wait for the
    // next turn of the main loop once that call has ended.
    arrivedDuringCall_ = true;
    return;
  }
  runWaiting();
}

void EUExManager::scheduleRun() {
  if (runScheduled_) {
    return;
  }
  runScheduled_ = true;
  loop_.post([this, alive = alive_] {
    if (!*alive) {
      return;
    }
    runScheduled_ = false;
    runWaiting();
  });
}

void EUExManager::runWaiting() {
  if (dispatching_) {
    return;
  }
  const auto alive = alive_;
  while (!waiting_.empty()) {
    EUExAction action = std::move(waiting_.front());
    waiting_.pop_front();
    dispatch(action);
    if (!*alive) {
      return;
    }
    if (std::exchange(arrivedDuringCall_, false) && !waiting_.empty()) {
      // Commands that arrived while the call spun the main loop run on the
      // next turn of the loop, still in order, not inside the turn that was
      // interrupted.
      scheduleRun();
      return;
    }
  }
}

EUExBase* EUExManager::pluginFor(const std::string& objectName) {
  if (EUExBase* existing = plugin(objectName)) {
    return existing;
  }
  auto className = PluginRegistry::classNameForObject(objectName);
  if (!className) {
    return nullptr;
  }
  auto created = registry_.create(*className, eBrwView_);
  if (!created) {
    return nullptr;
  }
  EUExBase* target = created.get();
  zodObjDict_.emplace_back(objectName, std::move(created));
  return target;
}

void EUExManager::dispatch(const EUExAction& action) {
  if (!action.mClassName) {
    return;
  }
  EUExBase* target = pluginFor(*action.mClassName);
  if (target == nullptr) {
    reportUnavailable(action);
    return;
  }
  if (!action.mMethodName) {
    return;
  }
  const auto alive = alive_;
  dispatching_ = true;
  const std::int64_t started = loop_.nowMs();
  target->beginCall(*action.mClassName + "." + *action.mMethodName);
  const bool known = target->invokeMethod(*action.mMethodName, action.mArguments);
  // A call that closed its own view ended this manager: none of its members
  // may be touched any more, its main loop reference included.
  if (!*alive) {
    return;
  }
  const std::int64_t took = loop_.nowMs() - started;
  dispatching_ = false;
  if (!known) {
    reportUnavailable(action);
    return;
  }
  if (took > kSlowCallMs) {
    // A plugin method runs on the main loop; a long one stalls every page.
    BUtility::writeLog("slow plugin call " + *action.mClassName + "." + *action.mMethodName +
                       " took " + std::to_string(took) + " ms");
  }
}

void EUExManager::reportUnavailable(const EUExAction& action) {
  // The page script declares every object, but not every object has a
  // plugin in this engine yet: say so once per page and method instead of
  // leaving the page waiting for an answer that never comes.
  const std::string call = *action.mClassName + "." + action.mMethodName.value_or("");
  if (!reportedUnavailable_.insert(call).second) {
    return;
  }
  const std::string message = "corvane: " + call + " is not available in this engine yet";
  BUtility::writeLog(message);
  if (eBrwView_ != nullptr) {
    eBrwView_->evaluateScript("console.error('" +
                              BUtility::getTransferredString(message).value_or("") + "');");
  }
}

void EUExManager::clean() {
  for (auto& entry : zodObjDict_) {
    entry.second->clean();
  }
}

void EUExManager::notifyDocChange() {
  waiting_.clear();
  reportedUnavailable_.clear();
  warned_.clear();
  clean();
}

}  // namespace corvane
