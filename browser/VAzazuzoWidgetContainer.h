#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/BViewNode.h"
#include "platform/MainLoop.h"
#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;
class VAzazuzoWindowContainer;

// The running widgets, one window container each keyed by app id, and the
// pool of idle page views kept for reuse.
class VAzazuzoWidgetContainer : public BViewNode {
 public:
  static constexpr size_t kReusePoolLimit = 10;
  static constexpr std::chrono::milliseconds kSpareViewDelay{100};

  VAzazuzoWidgetContainer(BViewHost& host, const platform::Rect& frame, VAzazuzoController* ctrler,
                          WidgetPtr mainWgt);
  ~VAzazuzoWidgetContainer() override;

  // The oldest idle view, else the spare, or null; the caller takes it.
  std::unique_ptr<VAzazuzoView> popReuseBrwView();
  // Recycles a view that leaves service; a full pool lets it go.
  void pushReuseBrwView(std::unique_ptr<VAzazuzoView> view);
  size_t reusePoolSize() const { return mReUseBrwViewArray.size(); }
  // Keeps one new idle view ready beside the pool, made shortly after the
  // pool empties: a window opened then need not wait for a
  // web view to be made and its page set up in the web process.
  void prepareSpareView();

  // The front window container (the active widget), or null.
  VAzazuzoWindowContainer* aboveWindowContainer() const;
  VAzazuzoWindowContainer* containerForAppId(const std::string& appId) const;
  // Registers a container for a widget being started; not shown yet.
  VAzazuzoWindowContainer& addWindowContainer(const std::string& appId,
                                              std::unique_ptr<VAzazuzoWindowContainer> container);
  // Takes a widget's container off the screen and out of the map (never the root).
  void removeWindowContainer(const std::string& appId);
  // The same, handing the container to the caller.
  std::unique_ptr<VAzazuzoWindowContainer> takeWindowContainer(const std::string& appId);
  // The same for a widget whose own page is still running (the call that
  // ends it): the container goes on the next turn of the main loop, or with
  // this container, whichever comes first. False when there was none.
  bool retireWindowContainer(const std::string& appId);
  // True while `container` is one of the running widgets' containers.
  bool holdsWindowContainer(const VAzazuzoWindowContainer* container) const;

  void notifyLoadPageFinishOfBrwView(VAzazuzoView& view);
  void notifyLoadPageErrorOfBrwView(VAzazuzoView& view);

  VAzazuzoController* meBrwCtrler;
  VAzazuzoWindowContainer* meRootBrwWndContainer = nullptr;
  std::map<std::string, std::unique_ptr<VAzazuzoWindowContainer>> mBrwWndContainerDict;

 private:
  std::deque<std::unique_ptr<VAzazuzoView>> mReUseBrwViewArray;
  // Containers taken out of service, waiting for the main loop's next turn.
  std::vector<std::unique_ptr<VAzazuzoWindowContainer>> retired_;
  // Lets the posted clean-up find this container while it exists.
  std::shared_ptr<VAzazuzoWidgetContainer*> self_ =
      std::make_shared<VAzazuzoWidgetContainer*>(this);
  // While this container goes, views that leave service are not pooled.
  bool destroying_ = false;
  platform::TimerHandle spareTimer_;
  // The spare view, handed out when the pool is empty, and the next spare
  // while its empty page loads.
  std::unique_ptr<VAzazuzoView> spare_;
  std::unique_ptr<VAzazuzoView> warming_;
};

}  // namespace corvane
