#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/MainLoop.h"

namespace corvane::platform::gtk {
class GioFolderWatch;
}

namespace corvane::program {

// run --watch: the page in front reloads when a file of the widget folder
// is written, created, deleted or moved.
class WatchReload {
 public:
  WatchReload(platform::MainLoop& loop, const std::filesystem::path& folder,
              std::function<void()> reloadFront);
  ~WatchReload();
  WatchReload(const WatchReload&) = delete;
  WatchReload& operator=(const WatchReload&) = delete;

 private:
  void reloadSoon(const std::filesystem::path& changed);

  platform::MainLoop& loop_;
  std::function<void()> reloadFront_;
  std::unique_ptr<platform::gtk::GioFolderWatch> watch_;
  platform::TimerHandle reloadTimer_;
};

}  // namespace corvane::program
