#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

class WindowMessages;

// zodWindow: the page's windows, popovers and messages. Its methods live in
// two files: EUExWindow.cpp (windows, navigation, popovers, advertisement
// strip, transform animations) and EUExWindowMessages.cpp (dialogs, toasts,
// status-bar notices, pull-to-refresh).
class EUExWindow : public EUExPlugin<EUExWindow> {
 public:
  explicit EUExWindow(PluginHost* view);
  ~EUExWindow() override;

  static const MethodTable& methodTable();
  void clean() override;

  // --- Windows, navigation, popovers, advertisement, animations --------------

  // --- Dialogs, toasts, status-bar notices, pull-to-refresh ------------------
  // Dialogs: the answer goes to zodWindow.cbConfirm, cbPrompt or
  // cbActionSheet; an alert's button answers nothing.
  void alert(const std::vector<std::string>& args);
  void confirm(const std::vector<std::string>& args);
  void prompt(const std::vector<std::string>& args);
  void actionSheet(const std::vector<std::string>& args);
  // Takes this page's dialog off the screen without an answer.
  void closeAlert();
  // A toast at one of nine places of the calling window, closed after its
  // duration or by closeToast.
  void toast(const std::vector<std::string>& args);
  void closeToast(const std::vector<std::string>& args = {});
  // The engine-wide red notice over the status bar (argument 1 is the text).
  void statusBarNotification(const std::vector<std::string>& args);
  // Pull-to-refresh of the calling page.
  void setBounce(const std::vector<std::string>& args);
  void notifyBounceEvent(const std::vector<std::string>& args);
  void showBounceView(const std::vector<std::string>& args);
  void hiddenBounceView(const std::vector<std::string>& args);
  void resetBounceView(const std::vector<std::string>& args);

 private:
  // Adds the message methods to the table methodTable() builds.
  static void addMessageMethods(MethodTable& table);
  // Dismisses what the message methods put on screen for this page.
  void cleanMessages();

  // --- State of the window methods --------------------------------------------

  // --- State of the message methods --------------------------------------------
  std::unique_ptr<WindowMessages> messages_;
};

}  // namespace corvane
