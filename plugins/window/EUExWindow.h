#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

class VAzazuzoView;
class VAzazuzoViewAnimition;
class VAzazuzoWindow;
class VAzazuzoWindowContainer;
class WindowMessages;

// zodWindow: the page's windows, popovers and messages. Its methods live in
// several files: EUExWindow.cpp (windows and navigation), SiblingMethods.cpp,
// PopoverMethods.cpp, AdvertisementMethods.cpp, AnimationMethods.cpp, and
// EUExWindowMessages.cpp (dialogs, toasts, status-bar notices,
// pull-to-refresh).
class EUExWindow : public EUExPlugin<EUExWindow> {
 public:
  explicit EUExWindow(PluginHost* view);
  ~EUExWindow() override;

  static const MethodTable& methodTable();
  void clean() override;

  // --- Windows, navigation, popovers, advertisement, animations --------------
  void open(const std::vector<std::string>& args);
  void close(const std::vector<std::string>& args);
  void openSlibing(const std::vector<std::string>& args);
  void closeSlibing(const std::vector<std::string>& args);
  void showSlibing(const std::vector<std::string>& args);
  void back(const std::vector<std::string>& args);
  void forward(const std::vector<std::string>& args);
  void windowBack(const std::vector<std::string>& args);
  void windowForward(const std::vector<std::string>& args);
  void evaluateScript(const std::vector<std::string>& args);
  void getState(const std::vector<std::string>& args);
  void urlQuery(const std::vector<std::string>& args);
  void preOpenStart(const std::vector<std::string>& args);
  void preOpenFinish(const std::vector<std::string>& args);
  void loadObfuscationData(const std::vector<std::string>& args);

  void openPopover(const std::vector<std::string>& args);
  void closePopover(const std::vector<std::string>& args);
  void setPopoverFrame(const std::vector<std::string>& args);
  void evaluatePopoverScript(const std::vector<std::string>& args);

  void openAd(const std::vector<std::string>& args);
  void closeAD(const std::vector<std::string>& args);

  void beginAnimition(const std::vector<std::string>& args);
  void setAnimitionDelay(const std::vector<std::string>& args);
  void setAnimitionDuration(const std::vector<std::string>& args);
  void setAnimitionCurve(const std::vector<std::string>& args);
  void setAnimitionRepeatCount(const std::vector<std::string>& args);
  void setAnimitionAutoReverse(const std::vector<std::string>& args);
  void makeTranslation(const std::vector<std::string>& args);
  void makeScale(const std::vector<std::string>& args);
  void makeRotate(const std::vector<std::string>& args);
  void commitAnimition(const std::vector<std::string>& args);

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

  // Windows and popovers one widget may have at once.
  static constexpr size_t kMaxWindows = 64;
  static constexpr size_t kMaxPopovers = 64;

 private:
  // Adds the message methods to the table methodTable() builds.
  static void addMessageMethods(MethodTable& table);
  // Dismisses what the message methods put on screen for this page.
  void cleanMessages();
  // Places the toast for the screen as it is laid out now.
  void placeToastAgain();

  // --- State of the window methods --------------------------------------------
  // The page view whose script made this plugin, as the window model knows it.
  VAzazuzoView* callingView() const;
  // Steps to a neighbour of the calling window in the chain.
  void stepAlongChain(VAzazuzoWindow* target, const std::vector<std::string>& args);
  // Steps along the page's own history, or the window's for protected widgets.
  enum class HistoryStep { Back, Forward };
  void stepHistory(HistoryStep step);
  // The transform animation the page is building; none before beginAnimition.
  std::unique_ptr<VAzazuzoViewAnimition> meBrwAnimi;

  // --- State of the message methods --------------------------------------------
  std::unique_ptr<WindowMessages> messages_;
  // The page was told once that it reached a limit.
  bool warnedAboutWindows_ = false;
  bool warnedAboutPopovers_ = false;
};

}  // namespace corvane
