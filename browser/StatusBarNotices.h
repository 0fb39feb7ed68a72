#pragma once

#include <string>

namespace corvane {

class VAzazuzoMainFrame;

// The engine-wide status-bar notice of the main frame. A text shows for 5
// seconds with the notice sound; texts arriving meanwhile wait in the main
// frame's queue and follow one by one. A text arriving after the screen
// turned away from the orientation the strip was made in is dropped.
void statusBarNotification(VAzazuzoMainFrame& frame, const std::string& text);
// The notice timer's end: the next queued text, or the strip goes.
void closeStatusBarNotification(VAzazuzoMainFrame& frame);

}  // namespace corvane
