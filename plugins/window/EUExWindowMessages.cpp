/*
 * Carries out the message calls of a page's script: dialogs, action sheets, toasts, status bar
 * notices and the bounce areas of the page. addMessageMethods ties the script names to the
 * handlers, which read their arguments as text by position. Dialogs, sheets and toasts live in
 * messages_, one slot for each kind, and a new one first takes down the one in its slot. Answers
 * come back later through callbacks that empty the slot and then call the page's cb function. The
 * bounce handlers keep nothing here and act directly on the calling view. cleanMessages clears all
 * the slots when the page changes.
 */
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/BUtility.h"
#include "bridge/PluginHost.h"
#include "browser/StatusBarNotices.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoViewBounceView.h"
#include "browser/VAzazuzoWindow.h"
#include "platform/Platform.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowMessages.h"

namespace corvane {

namespace {

constexpr const char* kCbConfirm = "zodWindow.cbConfirm";
constexpr const char* kCbPrompt = "zodWindow.cbPrompt";
constexpr const char* kCbActionSheet = "zodWindow.cbActionSheet";
constexpr size_t kMostSheetButtons = 5;
// The toast place used when the argument is not one of 1 to 9.
constexpr int kCentre = 5;

// The integer value of a numeric argument: its leading digits, with a sign;
// 0 when there are none.
long long integerValue(const std::string& text) {
  // A number too long for the type stops at its largest or smallest value instead of wrapping, so
  // range checks on the result still turn it down.
  return std::strtoll(text.c_str(), nullptr, 10);
}

// An edge argument: 0 top, 1 bottom, empty meaning `fallback`; -1 otherwise.
int edgeArgument(const std::string& text, int fallback) {
  if (text.empty()) {
    return fallback;
  }
  const long long edge = integerValue(text);
  // The comparison is made on the wide value, before the cast: 4294967296 cut to a 32-bit int
  // would be 0 and pass for the top edge.
  return edge == kBounceTop || edge == kBounceBottom ? static_cast<int>(edge) : -1;
}

VAzazuzoView* pageViewOf(PluginHost* host) {
  // Null when the host is not a view, so callers test the result before they use it.
  return dynamic_cast<VAzazuzoView*>(host);
}

// A window on its way out shows no more dialogs.
bool windowIsClosing(PluginHost* host) {
  // A host that is no view, or a view without a window, does not count as closing, and its dialogs
  // are still shown.
  const VAzazuzoView* page = pageViewOf(host);
  return page != nullptr && page->meBrwWnd != nullptr &&
         (page->meBrwWnd->mFlag & kWndFlagClosing) != 0;
}

// Button titles joined by ","; an empty text is one button without a title.
std::vector<std::string> splitTitles(const std::string& joined) {
  std::vector<std::string> titles;
  size_t start = 0;
  while (true) {
    const size_t comma = joined.find(',', start);
    // At the last title `comma` is npos, and the huge count that results is cut by substr to the
    // rest of the text. "Yes,No" gives two titles, "Yes," gives "Yes" and an empty one.
    titles.push_back(joined.substr(start, comma - start));
    if (comma == std::string::npos) {
      return titles;
    }
    start = comma + 1;
  }
}

}  // namespace

void EUExWindow::addMessageMethods(MethodTable& table) {
  table.emplace("alert", &EUExWindow::alert);
  table.emplace("confirm", &EUExWindow::confirm);
  table.emplace("prompt", &EUExWindow::prompt);
  table.emplace("actionSheet", &EUExWindow::actionSheet);
  table.emplace("toast", &EUExWindow::toast);
  table.emplace("closeToast", &EUExWindow::closeToast);
  table.emplace("statusBarNotification", &EUExWindow::statusBarNotification);
  table.emplace("setBounce", &EUExWindow::setBounce);
  table.emplace("notifyBounceEvent", &EUExWindow::notifyBounceEvent);
  table.emplace("showBounceView", &EUExWindow::showBounceView);
  table.emplace("hiddenBounceView", &EUExWindow::hiddenBounceView);
  table.emplace("resetBounceView", &EUExWindow::resetBounceView);
}

void EUExWindow::cleanMessages() {
  closeToast();
  closeAlert();
  // A sheet's answer belongs to the page that asked; the next page in this
  // view must not receive it.
  messages_->sheet.dismiss();
}

// alert, confirm and prompt share this one slot. Dismissing also empties it, so a second call
// finds nothing to take down.
void EUExWindow::closeAlert() {
  messages_->dialog.dismiss();
}

// The earlier dialog goes first, even when the new one is then not shown because the platform has
// no alerts or the window is closing.
void EUExWindow::alert(const std::vector<std::string>& args) {
  closeAlert();
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  if (alerts == nullptr || windowIsClosing(meBrwView())) {
    return;
  }
  // The one button title is not split, so a comma stays part of it. Without a callback the page
  // gets no answer.
  messages_->dialog = {alerts, alerts->show(arg(args, 0), arg(args, 1), {arg(args, 2)}, nullptr)};
}

void EUExWindow::confirm(const std::vector<std::string>& args) {
  closeAlert();
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  if (alerts == nullptr || windowIsClosing(meBrwView())) {
    return;
  }
  messages_->dialog = {
      alerts,
      alerts->show(arg(args, 0), arg(args, 1), splitTitles(arg(args, 2)), [this](size_t index) {
        // The slot is emptied before the answer goes out. If the page's handler opened another
        // dialog, emptying it afterwards would lose that dialog's id and nothing could dismiss it.
        messages_->dialog = {};
        jsSuccessWithName(kCbConfirm, 0, kDataInt, static_cast<int>(index));
      })};
}

void EUExWindow::prompt(const std::vector<std::string>& args) {
  closeAlert();
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  if (alerts == nullptr || windowIsClosing(meBrwView())) {
    return;
  }
  auto answer = [this](size_t index, const std::string& text) {
    messages_->dialog = {};
    // An empty field is sent as the text "null": button 0 with nothing typed gives
    // {"num":0,"value":"null"}, the same as if the word had been typed.
    const nlohmann::json result = {{"num", index}, {"value", text.empty() ? "null" : text}};
    // Typed text that is not UTF-8 is replaced, never sent broken.
    jsSuccessWithText(kCbPrompt, 0, kDataJson,
                      result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  };
  messages_->dialog = {alerts, alerts->prompt(arg(args, 0), arg(args, 1), arg(args, 2),
                                              splitTitles(arg(args, 3)), std::move(answer))};
}

void EUExWindow::actionSheet(const std::vector<std::string>& args) {
  messages_->sheet.dismiss();
  const std::vector<std::string> titles = splitTitles(arg(args, 2));
  // The empty text needs its own test, because splitTitles turns it into one untitled button and
  // the count alone would let it through. Six titles are refused whole, not cut to five; the
  // earlier sheet is gone by then.
  if (arg(args, 2).empty() || titles.size() > kMostSheetButtons) {
    BUtility::writeLog("zodWindow.actionSheet: an action sheet takes 1 to 5 button titles, got " +
                       std::string(arg(args, 2).empty() ? "none" : std::to_string(titles.size())) +
                       "; nothing is shown");
    return;
  }
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  if (alerts == nullptr) {
    return;
  }
  messages_->sheet = {alerts,
                      alerts->actionSheet(arg(args, 0), arg(args, 1), titles, [this](size_t index) {
                        messages_->sheet = {};
                        jsSuccessWithName(kCbActionSheet, 0, kDataInt, static_cast<int>(index));
                      })};
}

// Arguments are the kind, the place, the text and the duration in milliseconds. Without a window
// the call ends before closeToast, so nothing changes.
void EUExWindow::toast(const std::vector<std::string>& args) {
  auto* page = dynamic_cast<VAzazuzoView*>(meBrwView());
  VAzazuzoWindow* window = page != nullptr ? page->meBrwWnd : nullptr;
  if (window == nullptr) {
    return;
  }
  // The old toast's timer must go with it, or it would run out later and close the new toast
  // early.
  closeToast();
  const long long place = integerValue(arg(args, 1));
  // Checked before the cast, like an edge: "7" is kept, while "12" and a missing place, which
  // reads as 0, both become 5.
  const int pos = place >= 1 && place <= 9 ? static_cast<int>(place) : kCentre;
  const int kind = static_cast<int>(integerValue(arg(args, 0)));
  const platform::DeviceIdiom idiom = meBrwView()->platform().deviceProfile().idiom;
  const platform::Rect bounds = window->bounds();
  auto view = std::make_unique<BToastView>(
      window->host(), BToastView::viewRectWithPos(pos, bounds.width, bounds.height, idiom), kind,
      pos, idiom);
  view->setText(arg(args, 2));
  // The window is only given a reference; messages_ owns the view, and resetting it there is what
  // ends the toast.
  window->addSubview(*view);
  messages_->toast = std::move(view);
  if (page->meBrwCtrler != nullptr) {
    messages_->toastLayout = page->meBrwCtrler->observeScreenLayout([this] { placeToastAgain(); });
  }

  const long long duration = integerValue(arg(args, 3));
  // A missing, zero or negative duration sets no timer: the toast then stays until closeToast,
  // another toast or cleanMessages removes it.
  if (duration > 0) {
    messages_->toastTimer = meBrwView()->platform().mainLoop().addTimer(
        std::chrono::milliseconds(duration), platform::TimerRepeat::Once, [this] { closeToast(); });
  }
}

// Runs from the layout observer that toast() registers and reuses the place stored in the view.
// With bounds 800 high and a status bar of 20, the toast is placed within a height of 780.
void EUExWindow::placeToastAgain() {
  BToastView* toast = messages_->toast.get();
  auto* page = dynamic_cast<VAzazuzoView*>(meBrwView());
  VAzazuzoWindow* window = page != nullptr ? page->meBrwWnd : nullptr;
  if (toast == nullptr || window == nullptr) {
    return;
  }
  // The screen was resized or the interface turned: the toast keeps its
  // place on the window's new bounds, less the status bar as on a turned
  // phone. A turn the widget does not allow leaves the bounds as they were.
  const platform::DeviceProfile& device = meBrwView()->platform().deviceProfile();
  const platform::Rect bounds = window->bounds();
  toast->setFrame(BToastView::viewRectWithPos(
      toast->mPos, bounds.width, bounds.height - device.statusBarHeight, device.idiom));
  toast->setSubviewsFrame();
}

// The observer and the timer are let go before the view, since both call back into code that works
// on it. Script arguments are ignored, and other methods call this without any.
void EUExWindow::closeToast(const std::vector<std::string>&) {
  messages_->toastLayout.reset();
  messages_->toastTimer.reset();
  messages_->toast.reset();
}

void EUExWindow::statusBarNotification(const std::vector<std::string>& args) {
  auto* page = dynamic_cast<VAzazuzoView*>(meBrwView());
  VAzazuzoMainFrame* frame =
      page != nullptr && page->meBrwCtrler != nullptr ? page->meBrwCtrler->meBrwMainFrm() : nullptr;
  if (frame != nullptr) {
    // The qualified name is needed: inside this method the plain one would find the member, which
    // takes only the argument list.
    corvane::statusBarNotification(*frame, arg(args, 1));
  }
}

void EUExWindow::setBounce(const std::vector<std::string>& args) {
  VAzazuzoView* page = pageViewOf(meBrwView());
  const std::string& value = arg(args, 0);
  if (page == nullptr) {
    return;
  }
  // Text without digits reads as 0 and turns bouncing off, as a missing value does. Numbers other
  // than 0 and 1 leave the view as it is.
  if (value.empty() || integerValue(value) == 0) {
    page->setBounce(platform::Bounces::No);
  } else if (integerValue(value) == 1) {
    page->setBounce(platform::Bounces::Yes);
  }
}

void EUExWindow::notifyBounceEvent(const std::vector<std::string>& args) {
  VAzazuzoView* page = pageViewOf(meBrwView());
  const long long edge = integerValue(arg(args, 0));
  // The edge is read without edgeArgument, so a missing one counts as 0, the top.
  if (page == nullptr || (edge != kBounceTop && edge != kBounceBottom)) {
    return;
  }
  const unsigned flag = edge == kBounceTop ? kViewFlagTopBounceEvents : kViewFlagBottomBounceEvents;
  const std::string& on = arg(args, 1);
  // A missing second argument switches the reports on. Only a text whose value is 0 switches them
  // off, and that includes one without digits such as "no".
  if (!on.empty() && integerValue(on) == 0) {
    page->mFlag &= ~flag;
  } else {
    page->mFlag |= flag;
  }
}

void EUExWindow::showBounceView(const std::vector<std::string>& args) {
  VAzazuzoView* page = pageViewOf(meBrwView());
  // The fallback of -1 makes the edge compulsory here, while hiddenBounceView and resetBounceView
  // take a missing one as the top.
  const int edge = edgeArgument(arg(args, 0), -1);
  if (page == nullptr || edge < 0) {
    return;
  }
  const std::string& colorText = arg(args, 1);
  const std::array<std::uint8_t, 4> color = colorText.empty()
                                                ? std::array<std::uint8_t, 4>{226, 231, 237, 255}
                                                : BUtility::bgColorFromNSString(colorText);
  page->showBounceView(edge, color, static_cast<int>(integerValue(arg(args, 2))));
}

void EUExWindow::hiddenBounceView(const std::vector<std::string>& args) {
  VAzazuzoView* page = pageViewOf(meBrwView());
  const int edge = edgeArgument(arg(args, 0), kBounceTop);
  if (page != nullptr && edge >= 0) {
    page->hiddenBounceView(edge);
  }
}

void EUExWindow::resetBounceView(const std::vector<std::string>& args) {
  VAzazuzoView* page = pageViewOf(meBrwView());
  const int edge = edgeArgument(arg(args, 0), kBounceTop);
  // Only main pages and popovers are reset; a call from another kind of view, such as a sibling
  // strip, does nothing.
  if (page != nullptr && edge >= 0 && (page->mType == kViewMain || page->mType == kViewPopover)) {
    page->bounceViewFinishLoadWithType(edge);
  }
}

}  // namespace corvane
