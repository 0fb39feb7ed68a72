/*
 * Lets a page start and finish widgets, open outside addresses, check for updates and read push
 * data. A running widget lives in a window container. startWidget brings an existing container
 * forward or creates one, and stores in it who opened it and which function wants the result;
 * finishWidget reads those fields to call the opener back before the container is retired. One
 * browser flag lets a single start run at a time. Update checks run in the background and come
 * back through the main loop, where the waiting calls are answered together. Most methods first
 * look up the page, controller or container and give up when it is null.
 */
#include "plugins/widget/EUExWidget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "base/BUtility.h"
#include "browser/BAnimition.h"
#include "browser/BrowserServices.h"
#include "browser/ExitConfirmation.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "platform/Platform.h"
#include "plugins/handoff/SystemHandoff.h"
#include "plugins/widget/UpdateAnswer.h"
#include "widget/WWidgetMgr.h"
#include "widget/WgtUpdate.h"

namespace corvane {

namespace {

constexpr const char* kPushDataKey = "pushData";
constexpr int kLoadAppMethod = 5;

// The view of the container's topmost window, or null when the container or the window is missing,
// so callers need a single check.
VAzazuzoView* frontMainView(VAzazuzoWindowContainer* container) {
  VAzazuzoWindow* window = container != nullptr ? container->aboveWindow() : nullptr;
  return window != nullptr ? window->meBrwView.get() : nullptr;
}

void evaluateInFront(VAzazuzoWindowContainer* container, const std::string& script) {
  if (VAzazuzoView* view = frontMainView(container)) {
    view->evaluateScript(script);
  }
}

std::string appIdOf(const WidgetPtr& widget) {
  return widget && widget->appId ? *widget->appId : std::string();
}

// The app-center pages take their parameters from the opener information.
bool isAppCenterPage(const std::string& appId) {
  return appId == WWidgetMgr::kLoginAppId || appId == WWidgetMgr::kMoreAppsAppId;
}

}  // namespace

EUExWidget::EUExWidget(PluginHost* view) : EUExPlugin(view) {}

EUExWidget::~EUExWidget() {
  // The update check must stop before the plugin's answer target goes.
  updateCheck_.reset();
}

const EUExWidget::MethodTable& EUExWidget::methodTable() {
  static const MethodTable table{
      {"startWidget", &EUExWidget::startWidget},
      {"finishWidget", &EUExWidget::finishWidget},
      {"getOpenerInfo", &EUExWidget::getOpenerInfo},
      {"loadApp", &EUExWidget::loadApp},
      {"checkUpdate", &EUExWidget::checkUpdate},
      {"setPushNotifyCallBack", &EUExWidget::setPushNotifyCallBack},
      {"getPushInfo", &EUExWidget::getPushInfo},
  };
  return table;
}

// The calls that waited for the check are forgotten along with it and get no answer.
void EUExWidget::clean() {
  updateCheck_.reset();
  waitingUpdateAnswers_ = 0;
}

// The cast gives null both for a null host and for a host of another kind, so the lookups built on
// it need just one test.
VAzazuzoView* EUExWidget::page() const {
  return dynamic_cast<VAzazuzoView*>(meBrwView());
}

VAzazuzoController* EUExWidget::controller() const {
  VAzazuzoView* view = page();
  return view != nullptr ? view->meBrwCtrler : nullptr;
}

VAzazuzoWindowContainer* EUExWidget::currentContainer() const {
  VAzazuzoView* view = page();
  return view != nullptr && view->meBrwWnd != nullptr ? view->meBrwWnd->ownerContainer() : nullptr;
}

WidgetPtr EUExWidget::currentWidget() const {
  VAzazuzoView* view = page();
  if (view == nullptr) {
    return nullptr;
  }
  // The view's own widget goes before the container's; the container is asked only when the view
  // has none.
  if (view->mwWgt) {
    return view->mwWgt;
  }
  VAzazuzoWindowContainer* container = currentContainer();
  return container != nullptr ? container->mwWgt : nullptr;
}

WidgetPtr EUExWidget::getStartWgtByAppId(const std::string& appId) const {
  VAzazuzoController* ctrler = controller();
  WWidgetMgr* manager = ctrler != nullptr ? ctrler->mwWgtMgr() : nullptr;
  const WidgetPtr current = currentWidget();
  if (manager == nullptr || !current) {
    return nullptr;
  }
  // Plug-in widgets are searched first, so one of them hides an installed widget with the same
  // appId.
  if (WidgetPtr plugin = manager->wgtPluginDataByAppId(appId, *current)) {
    return plugin;
  }
  // A widget other than the main one may start only its own plug-in
  // widgets, except while its author develops it.
  if (BUtility::isDevMode() || current->wgtType == kWgtTypeMain) {
    return manager->wgtDataByAppId(appId);
  }
  return nullptr;
}

// Reads appId, animation id, result function, opener information and animation time in
// milliseconds, in that order. The callback gets kStarted once the start has been set going; a new
// widget's page may still be loading then.
void EUExWidget::startWidget(const std::vector<std::string>& args) {
  VAzazuzoController* ctrler = controller();
  VAzazuzoWidgetContainer* widgets = ctrler != nullptr ? ctrler->brwWidgetContainer() : nullptr;
  if (widgets == nullptr) {
    return;
  }
  // Another start is under way: this one is dropped without an answer.
  if (ctrler->meBrw().hasFlag(kBrwFlagStartingWidget)) {
    return;
  }
  // An advertisement that is showing is hidden and its timers are stopped before the appId is
  // looked at, so this also happens for a start that is then refused.
  if (VAzazuzoMainFrame* frame = ctrler->meBrwMainFrm();
      frame != nullptr && frame->meAdBrwView && !frame->meAdBrwView->hidden()) {
    frame->meAdBrwView->setHidden(true);
    frame->invalidateAdTimers();
  }
  const std::string& appId = arg(args, 0);
  if (appId.empty()) {
    jsSuccessWithName("zodWidget.cbStartWidget", 0, kDataInt, kEmptyAppId);
    return;
  }
  Transition transition;
  // Text that is not a number gives id 0.
  transition.animiId = std::atoi(arg(args, 1).c_str());
  // A missing or empty time keeps the default of 0.2 seconds. Otherwise "500" gives 0.5, and a
  // negative number is raised to 0.
  if (args.size() > 4 && !args[4].empty()) {
    transition.seconds = std::max(0, std::atoi(args[4].c_str())) / 1000.0;
  }
  const WidgetPtr record = getStartWgtByAppId(appId);
  if (!record) {
    // The loading display is told 1 when the start failed and 0 when the widget came to the front.
    // The function may be unset.
    if (ctrler->hideStartWidgetLoading) {
      ctrler->hideStartWidgetLoading(1, appId);
    }
    jsSuccessWithName("zodWidget.cbStartWidget", 0, kDataInt, kNoSuchWidget);
    return;
  }
  // Set before either path begins. bringRunningWidgetToFront clears it itself, while a new widget
  // keeps it set until its start page has loaded.
  ctrler->meBrw().setFlag(kBrwFlagStartingWidget);
  if (VAzazuzoWindowContainer* running = widgets->containerForAppId(appId)) {
    setOpenerFields(*running, transition, arg(args, 2), arg(args, 3));
    bringRunningWidgetToFront(*running, transition);
  } else {
    loadNewWidget(record, transition, arg(args, 2), arg(args, 3));
  }
  jsSuccessWithName("zodWidget.cbStartWidget", 0, kDataInt, kStarted);
}

void EUExWidget::setOpenerFields(VAzazuzoWindowContainer& started, const Transition& transition,
                                 const std::string& resultFunction, const std::string& openerInfo) {
  started.mStartAnimiId = transition.animiId;
  started.mStartAnimiDuration = transition.seconds;
  // A widget that starts itself again keeps the opener it had: it would
  // otherwise answer itself when it finishes.
  if (currentContainer() != &started) {
    // A plain pointer that does not keep the opener alive; finishWidget makes sure the container
    // is still held before using it.
    started.meOpenerContainer = currentContainer();
  }
  started.mOpenerForRet = resultFunction;
  started.mOpenerInfo = openerInfo;
}

// Relies on startWidget having checked that the controller and its widget container exist, as both
// are dereferenced here without a test.
void EUExWidget::bringRunningWidgetToFront(VAzazuzoWindowContainer& started,
                                           const Transition& transition) {
  VAzazuzoController& ctrler = *controller();
  VAzazuzoWidgetContainer& widgets = *ctrler.brwWidgetContainer();
  VAzazuzoWindowContainer* current = currentContainer();
  // A container already in place only changes its order. One that was taken out gets the present
  // bounds first, since the size may have changed in the meantime.
  if (started.superview() == &widgets) {
    widgets.bringSubviewToFront(started);
  } else {
    started.setFrame(widgets.bounds());
    widgets.addSubview(started);
  }
  BAnimition::bringInAnimated(started, widgets, transition.animiId, transition.seconds);
  // The page being covered is told before the one coming forward. When a widget starts itself both
  // scripts reach the same page, and this order leaves it in the front state.
  evaluateInFront(current, kStateChangeBehind);
  if (VAzazuzoView* front = frontMainView(&started)) {
    front->evaluateScript(kStateChangeFront);
    front->remindAdvertisement();
  }
  // With the main widget's container in front again, the toolbar loses only this mark; its other
  // flags stay.
  if (&started == widgets.meRootBrwWndContainer && ctrler.meBrwMainFrm() != nullptr &&
      ctrler.meBrwMainFrm()->meBrwToolBar) {
    ctrler.meBrwMainFrm()->meBrwToolBar->mFlag &= ~kToolBarFlagOtherWidgetInFront;
  }
  if (ctrler.hideStartWidgetLoading) {
    ctrler.hideStartWidgetLoading(0, appIdOf(started.mwWgt));
  }
  // Until this is cleared, further startWidget calls are dropped.
  ctrler.meBrw().clearFlag(kBrwFlagStartingWidget);
}

void EUExWidget::loadNewWidget(const WidgetPtr& record, const Transition& transition,
                               const std::string& resultFunction, const std::string& openerInfo) {
  VAzazuzoController& ctrler = *controller();
  VAzazuzoWidgetContainer& widgets = *ctrler.brwWidgetContainer();
  const std::string appId = appIdOf(record);
  auto made = std::make_unique<VAzazuzoWindowContainer>(ctrler.viewHost(), widgets.bounds(),
                                                        &ctrler, record);
  // Filled in before the page loads, so that the new widget's first scripts can already ask for
  // the opener information.
  setOpenerFields(*made, transition, resultFunction, openerInfo);
  // Ownership moves to the widget container and made is empty from here on, so the returned
  // reference is used instead.
  VAzazuzoWindowContainer& started = widgets.addWindowContainer(appId, std::move(made));
  // The container comes to the front, and the start mark is cleared, once
  // its start page has loaded.
  if (started.meRootBrwWnd != nullptr && started.meRootBrwWnd->meBrwView) {
    started.meRootBrwWnd->meBrwView->loadWidgetWithQuery(
        isAppCenterPage(appId) ? std::optional<std::string>(openerInfo) : std::nullopt);
  }
}

// Ends the page's widget in a fixed order: the result goes to the opener, the container is
// retired, and then the toolbar and the page now in front are brought up to date.
void EUExWidget::finishWidget(const std::vector<std::string>& args) {
  VAzazuzoController* ctrler = controller();
  VAzazuzoWidgetContainer* widgets = ctrler != nullptr ? ctrler->brwWidgetContainer() : nullptr;
  VAzazuzoWindowContainer* current = currentContainer();
  const WidgetPtr widget = currentWidget();
  if (widgets == nullptr || current == nullptr || !widget) {
    return;
  }
  // The main widget is not finished like the others; the user is asked about quitting the
  // application instead.
  if (widget->wgtType == kWgtTypeMain || current == widgets->meRootBrwWndContainer) {
    askToQuitApplication(page()->platform(), ctrler->services().terminateApplication);
    return;
  }
  // The opener may have been finished meanwhile; a container that is gone
  // is never touched.
  VAzazuzoWindowContainer* opener = widgets->holdsWindowContainer(current->meOpenerContainer)
                                        ? current->meOpenerContainer
                                        : nullptr;
  // The result is delivered only when it is not empty, the starter named a function and the opener
  // still exists. Otherwise the widget finishes without a callback.
  const std::string& result = arg(args, 0);
  if (!result.empty() && current->mOpenerForRet && !current->mOpenerForRet->empty() &&
      opener != nullptr) {
    const std::string& function = *current->mOpenerForRet;
    // For a function named cb this builds if(cb!=null){cb('...');}, with the converted result
    // between the quotes, or nothing there when the conversion gives no value.
    evaluateInFront(opener, "if(" + function + "!=null){" + function + "('" +
                                BUtility::getTransferredString(result).value_or("") + "');}");
  }
  // The finished widget's pages, this one among them, end on the next turn
  // of the main loop: this call is still running in one of them.
  if (!widgets->retireWindowContainer(appIdOf(current->mwWgt))) {
    return;
  }
  VAzazuzoToolBar* bar =
      ctrler->meBrwMainFrm() != nullptr ? ctrler->meBrwMainFrm()->meBrwToolBar.get() : nullptr;
  // Asked only after the retirement, so this is the container that has taken the finished one's
  // place.
  VAzazuzoWindowContainer* now = widgets->aboveWindowContainer();
  if (bar != nullptr) {
    bar->mFlag &= ~kToolBarFlagOtherWidgetInFront;
    // Back at the main widget the bar shows as it does there; over any other
    // widget it stays hidden.
    const bool mainInFront = now == widgets->meRootBrwWndContainer;
    const bool openerIsMain =
        opener != nullptr && opener->mwWgt && opener->mwWgt->wgtType == kWgtTypeMain;
    // The bar shows only when the main widget's container is in front, the opener was the main
    // widget and development mode is off; one failed condition hides it.
    bar->setHidden(!(mainInFront && openerIsMain && !BUtility::isDevMode()));
  }
  if (now == widgets->meRootBrwWndContainer && ctrler->onMainWidgetInFront) {
    ctrler->onMainWidgetInFront();
  }
  VAzazuzoView* front = frontMainView(now);
  if (front == nullptr) {
    return;
  }
  front->evaluateScript(kStateChangeFront);
  front->remindAdvertisement();
}

// A container without opener information gives no answer at all, while information that was set
// but is empty is still answered.
void EUExWidget::getOpenerInfo(const std::vector<std::string>&) {
  VAzazuzoWindowContainer* current = currentContainer();
  if (current == nullptr || !current->mOpenerInfo) {
    return;
  }
  jsSuccessWithText("zodWidget.cbGetOpenerInfo", 0, kDataText, *current->mOpenerInfo);
}

// Takes an application address first and a download address third; the argument between them is
// not read. The download address counts only when the first is empty, and it must then be http or
// https.
void EUExWidget::loadApp(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::string& appUrl = arg(args, 0);
  const std::string& downloadUrl = arg(args, 2);
  const bool fromStore = appUrl.empty();
  const std::string& address = fromStore ? downloadUrl : appUrl;
  // Only the addresses an application or a store page is reached by go to
  // the system: a file:// address would have the system open any file on
  // the machine with whatever program it picks.
  const bool allowed =
      fromStore ? isWebAddress(address) : isWebAddress(address) || isHandOffAddress(address);
  if (!allowed) {
    warnAuthor("corvane: zodWidget.loadApp: " + (address.empty() ? "an empty address" : address) +
               " is not an address this engine hands to the system (it takes " +
               (fromStore ? "http and https" : "http, https, tel, sms, mailto and facetime") +
               " addresses)");
    jsFailedWithOpId(0, kPluginNumber, kLoadAppMethod, ErrorKind::BadArgument);
    return;
  }
  // The callback keeps its own copy of the address, because the reference points into the
  // arguments of this call and the system may answer later.
  handoff::handOver(*this, address, alive_, [this, address] {
    warnAuthor("corvane: zodWidget.loadApp: no application on this system opens " + address);
  });
}

bool EUExWidget::isWebAddress(std::string_view address) {
  return schemeOf(address) == "http" || schemeOf(address) == "https";
}

bool EUExWidget::isHandOffAddress(std::string_view address) {
  const std::string scheme = schemeOf(address);
  return scheme == "tel" || scheme == "sms" || scheme == "mailto" || scheme == "facetime";
}

std::string EUExWidget::schemeOf(std::string_view address) {
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return {};
  }
  std::string scheme;
  // One character outside letters, digits, plus, minus and dot rejects the whole prefix, so in
  // "a/b:c" the colon is not taken as the end of a scheme.
  for (char c : address.substr(0, colon)) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.') {
      return {};
    }
    scheme += static_cast<char>(std::tolower(byte));
  }
  // Something must follow the scheme, or there is nothing to open.
  return colon + 1 < address.size() ? scheme : std::string();
}

// Answers at once when the widget has no version or no appId, as there is nothing to compare; such
// a call is not counted as waiting.
void EUExWidget::checkUpdate(const std::vector<std::string>&) {
  const WidgetPtr widget = currentWidget();
  if (!widget || !widget->ver || widget->ver->empty() || !widget->appId || widget->appId->empty() ||
      meBrwView() == nullptr) {
    updateCallBack(noVersionAnswerJson());
    return;
  }
  // A call made while a check runs shares its answer: every call is
  // answered, and the server is asked once.
  ++waitingUpdateAnswers_;
  if (updateCheck_) {
    return;
  }
  platform::Platform& system = meBrwView()->platform();
  platform::MainLoop* loop = &system.mainLoop();
  // The worker never touches the plugin itself. It carries a weak pointer that is locked only on
  // the main loop, so an answer that arrives after the plugin is gone is dropped.
  std::weak_ptr<EUExWidget*> self = self_;
  // The check works on its own copy of the record; only the JSON text
  // comes back to the main loop.
  updateCheck_ =
      system.backgroundWork().start([loop, self, record = *widget](std::stop_token stop) {
        std::string json = updateAnswerJson(wgtUpdate(record, stop));
        // A check that was told to stop posts nothing, even if its answer is ready.
        if (stop.stop_requested()) {
          return;
        }
        loop->post([self, json = std::move(json)] {
          if (auto plugin = self.lock()) {
            (*plugin)->answerUpdateChecks(json);
          }
        });
      });
}

// The finished check is released and the count set to zero before the first callback. A
// checkUpdate made from inside a callback thus starts a new check and is not answered by this
// loop. With three calls waiting, the page gets the same text three times.
void EUExWidget::answerUpdateChecks(const std::string& json) {
  updateCheck_.reset();
  for (int waiting = std::exchange(waitingUpdateAnswers_, 0); waiting > 0; --waiting) {
    updateCallBack(json);
  }
}

void EUExWidget::updateCallBack(const std::string& json) {
  jsSuccessWithText("zodWidget.cbCheckUpdate", 0, kDataJson, json);
}

void EUExWidget::setPushNotifyCallBack(const std::vector<std::string>& args) {
  VAzazuzoView* view = page();
  VAzazuzoWindowContainer* container = currentContainer();
  if (view == nullptr || container == nullptr || view->meBrwWnd == nullptr) {
    return;
  }
  // The window's name is stored beside the function, so the container knows which window
  // registered it. A later registration replaces the earlier one.
  container->mPushNotifyBrwViewName = view->meBrwWnd->name();
  container->mPushNotifyCallback = arg(args, 0);
}

// Hands a payload out once: it is removed after the answer, so a second call without a new push
// finds nothing.
void EUExWidget::getPushInfo(const std::vector<std::string>&) {
  if (meBrwView() == nullptr) {
    return;
  }
  platform::SettingsStore& settings = meBrwView()->platform().settings();
  // A structured payload was stored as its JSON text, a plain text payload
  // as it came.
  const std::optional<std::string> payload = settings.get(kPushDataKey);
  if (payload) {
    jsSuccessWithText("zodWidget.cbGetPushInfo", 0, kDataText, *payload);
  } else {
    // Answers without a value instead of with empty text, which keeps a missing payload apart from
    // an empty one.
    jsSuccessWithName("zodWidget.cbGetPushInfo", 0, kDataText, std::nullopt);
  }
  settings.remove(kPushDataKey);
}

}  // namespace corvane
