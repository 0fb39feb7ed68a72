/*
 * Shows short texts one after another in a strip over the main frame. All state lives in the frame
 * passed in: the strip, its visible mark, the queue and the timer. A new text is shown at once,
 * queued behind a visible one or dropped, and the timer's end either takes the next text from the
 * queue or hides the strip. The strip is made for the first text and then reused.
 */
#include "browser/StatusBarNotices.h"

#include <chrono>

#include "base/BUtility.h"
#include "browser/BStatusBarWindow.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "platform/Platform.h"

namespace corvane {

namespace {

constexpr std::chrono::milliseconds kNoticeTime{5000};
constexpr const char* kNoticeSound = "sound/collision.wav";

int currentOrientation(const VAzazuzoMainFrame& frame) {
  return frame.meBrwCtrler != nullptr ? frame.meBrwCtrler->statusBarOrientation() : 1;
}

void playNoticeSound(VAzazuzoMainFrame& frame) {
  if (platform::SoundPlayer* sounds = frame.host().platform().sounds()) {
    sounds->play(BUtility::getResPath(kNoticeSound));
  }
}

void setVisible(VAzazuzoMainFrame& frame, bool visible) {
  frame.mSBWnd->setHidden(!visible);
  frame.mSBWndVisible = visible;
  if (visible) {
    // Over everything, as the phone's notice lies over the status bar.
    if (BViewNode* root = frame.mSBWnd->superview()) {
      root->bringSubviewToFront(*frame.mSBWnd);
    }
  }
}

// Storing the new handle replaces the previous one, so each text shown gets its own full five
// seconds.
void restartTimer(VAzazuzoMainFrame& frame) {
  frame.mSBWndTimer = frame.host().mainLoop().addTimer(
      kNoticeTime, platform::TimerRepeat::Once, [&frame] { closeStatusBarNotification(frame); });
}

}  // namespace

void statusBarNotification(VAzazuzoMainFrame& frame, const std::string& text) {
  const int orientation = currentOrientation(frame);
  if (frame.mSBWnd) {
    // The strip keeps the orientation it was made in, so a text arriving in another one is neither
    // shown nor queued.
    if (frame.mSBWnd->mInitOrientation != orientation) {
      return;
    }
    if (!frame.mSBWnd->hidden()) {
      frame.mNotifyArray.push_back(text);
      return;
    }
    frame.mSBWnd->setNotifyText(text);
    setVisible(frame, true);
    playNoticeSound(frame);
  } else {
    // The strip becomes a sibling of the main frame where there is a superview, so it can be
    // stacked above it.
    BViewNode* root = frame.superview() != nullptr ? frame.superview() : &frame;
    const platform::DeviceProfile& device = frame.host().platform().deviceProfile();
    const platform::Rect strip{0, 0, root->frame().width,
                               static_cast<double>(device.statusBarHeight)};
    frame.mSBWnd =
        std::make_unique<BStatusBarWindow>(frame.host(), strip, text, orientation, device.idiom);
    root->addSubview(*frame.mSBWnd);
    playNoticeSound(frame);
    setVisible(frame, true);
  }
  restartTimer(frame);
}

void closeStatusBarNotification(VAzazuzoMainFrame& frame) {
  if (!frame.mSBWnd) {
    return;
  }
  // If the screen has turned, waiting texts stay in the queue and the strip is only hidden, not
  // destroyed.
  if (!frame.mNotifyArray.empty() && frame.mSBWnd->mInitOrientation == currentOrientation(frame)) {
    setVisible(frame, true);
    frame.mSBWnd->setNotifyText(frame.mNotifyArray.front());
    playNoticeSound(frame);
    frame.mNotifyArray.erase(frame.mNotifyArray.begin());
    restartTimer(frame);
    return;
  }
  setVisible(frame, false);
  frame.mSBWndTimer.reset();
}

}  // namespace corvane
