#include "app/program/WatchReload.h"

#include <chrono>
#include <iostream>

#include "platform/gtk/GioFolderWatch.h"

namespace fs = std::filesystem;

namespace corvane::program {

namespace {

// Saving in an editor changes several files (and some twice) in a moment;
// the page reloads once after they have settled.
constexpr std::chrono::milliseconds kReloadSettleTime{300};

}  // namespace

WatchReload::WatchReload(platform::MainLoop& loop, const fs::path& folder,
                         std::function<void()> reloadFront)
    : loop_(loop), reloadFront_(std::move(reloadFront)) {
  watch_ = std::make_unique<platform::gtk::GioFolderWatch>(
      folder, [this](const fs::path& changed) { reloadSoon(changed); });
  std::cerr << "corvane: watching " << folder.string() << " for changes" << std::endl;
}

WatchReload::~WatchReload() = default;

void WatchReload::reloadSoon(const fs::path& changed) {
  // One line per reload, not per file event: saving makes several.
  if (!reloadTimer_.active()) {
    std::cerr << "corvane: " << changed.string() << " changed; reloading" << std::endl;
  }
  if (changed.filename() == "config.xml") {
    std::cerr << "corvane: config.xml is read when the engine starts; run the widget again to "
                 "apply the change"
              << std::endl;
  }
  reloadTimer_ = loop_.addTimer(kReloadSettleTime, platform::TimerRepeat::Once, [this] {
    reloadTimer_.reset();
    reloadFront_();
  });
}

}  // namespace corvane::program
