#pragma once

#include <deque>
#include <string>

#include "platform/WebView.h"

namespace corvane::platform::gtk {

// WebKitGTK asks about main-document and frame navigations through the same
// signal and does not say which frame a navigation is for. This guesses it
// from what the view can observe:
//  - navigations the view started itself (load, reload, history) are the
//    main document's;
//  - a URL the page announced it is about to put into a frame (its script
//    set a frame's src) is a frame's;
//  - a script-started navigation while the main document is between commit
//    and finish comes from a frame the parser met (the usual way frames
//    load); a document redirecting itself by script during its own load is
//    the case this gets wrong;
//  - anything else is the main document's.
class FrameNavigationGuess {
 public:
  void ownNavigationRequested() { ++ownNavigations_; }
  void frameWillLoad(std::string url);
  void mainDocumentCommitted();
  void mainDocumentEnded() { mainDocumentLoading_ = false; }

  // Called once per navigation decision, in order; consumes what it used.
  bool isFrameNavigation(const std::string& url, NavigationType type);

 private:
  int ownNavigations_ = 0;
  bool mainDocumentLoading_ = false;
  std::deque<std::string> announcedFrameUrls_;
};

}  // namespace corvane::platform::gtk
