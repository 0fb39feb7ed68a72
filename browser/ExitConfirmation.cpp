/*
 * Puts the quit question to the user through the platform's alerts and runs the given callback
 * only for the exit button.
 */
#include "browser/ExitConfirmation.h"

#include "base/Translation.h"
#include "browser/VAzazuzoToolBar.h"
#include "platform/Platform.h"

namespace corvane {

void askToQuitApplication(platform::Platform& platform, const std::function<void()>& quit) {
  platform::AlertUi* alerts = platform.alerts();
  if (!quit || alerts == nullptr) {
    return;
  }
  // The callback is captured by value, so it stays valid if the answer comes after this function
  // has returned.
  alerts->show(tr(VAzazuzoToolBar::kExitTitle), tr(VAzazuzoToolBar::kExitMessage),
               {tr(VAzazuzoToolBar::kExitButton), tr(VAzazuzoToolBar::kCancelButton)},
               [quit](size_t index) {
                 if (index == VAzazuzoToolBar::kExitButtonIndex) {
                   quit();
                 }
               });
}

}  // namespace corvane
