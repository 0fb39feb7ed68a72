#include "platform/gtk/FrameNavigationGuess.h"

#include <algorithm>

namespace corvane::platform::gtk {
namespace {

// A page that sets the src of frames it never attaches leaves announcements
// that are never used; keep only the most recent ones.
constexpr size_t kMaxAnnouncedFrameUrls = 64;

}  // namespace

void FrameNavigationGuess::frameWillLoad(std::string url) {
  if (announcedFrameUrls_.size() == kMaxAnnouncedFrameUrls) {
    announcedFrameUrls_.pop_front();
  }
  announcedFrameUrls_.push_back(std::move(url));
}

void FrameNavigationGuess::mainDocumentCommitted() {
  mainDocumentLoading_ = true;
  // Whatever was expected of the previous document no longer applies.
  ownNavigations_ = 0;
  announcedFrameUrls_.clear();
}

bool FrameNavigationGuess::isFrameNavigation(const std::string& url, NavigationType type) {
  if (ownNavigations_ > 0) {
    --ownNavigations_;
    return false;
  }
  if (auto it = std::find(announcedFrameUrls_.begin(), announcedFrameUrls_.end(), url);
      it != announcedFrameUrls_.end()) {
    announcedFrameUrls_.erase(it);
    return true;
  }
  return mainDocumentLoading_ && type == NavigationType::Other;
}

}  // namespace corvane::platform::gtk
