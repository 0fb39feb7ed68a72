// zodWindow's advertisement strip: one page of the advertisement server
// shown over the front window, with the main frame's show/hide timers.
#include "base/BUtility.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "platform/DeviceProfile.h"
#include "platform/Platform.h"
#include "plugins/window/AdvertisementUrl.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowArguments.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

using window_args::number;

namespace {

// Bits of openAd's flag argument.
enum AdFlag : int { kAdOtherHostsOutside = 0x8 };

// Gives an empty string both when no lookup is installed and when the key is missing, so callers
// need only one test.
std::string setting(BrowserServices& services, const std::string& key) {
  auto value = services.bundleInfo ? services.bundleInfo(key) : std::nullopt;
  return value.value_or("");
}

bool advertisementsOn(VAzazuzoController& ctrler) {
  WidgetPtr mainWgt = ctrler.mwWgtMgr() != nullptr ? ctrler.mwWgtMgr()->mainWidget() : nullptr;
  return mainWgt && mainWgt->openAdStatus == 1;
}

}  // namespace

// Shows the strip over the caller's window, reusing the main frame's single advertisement view
// when there is one. Only a main view may ask, and the main widget must have advertisements turned
// on.
void EUExWindow::openAd(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->mType != kViewMain || caller->meBrwCtrler == nullptr ||
      caller->meBrwWnd == nullptr || caller->meBrwCtrler->meBrwMainFrm() == nullptr ||
      !advertisementsOn(*caller->meBrwCtrler)) {
    return;
  }
  VAzazuzoController& ctrler = *caller->meBrwCtrler;
  VAzazuzoMainFrame& mainFrame = *ctrler.meBrwMainFrm();
  VAzazuzoWindow& window = *caller->meBrwWnd;
  const std::string serverUrl = setting(caller->services(), "ad_server_url");
  if (serverUrl.empty()) {
    BUtility::writeLog("zodWindow.openAd: no advertisement server is set (ad_server_url)");
    return;
  }

  caller->mFlag |= kViewFlagShowsAd;
  if (!arg(args, 0).empty()) {
    // The caller keeps the number as given, even an unknown one; the corrected placement goes to
    // the main frame further down.
    caller->mAdType = number(args[0]);
  }
  if (!arg(args, 1).empty()) {
    caller->mAdDisplayTime = number(args[1]);
    // The timers work from the main frame's copy. An omitted or empty argument leaves the time set
    // by an earlier call in force.
    mainFrame.mAdDisplayTime = caller->mAdDisplayTime;
  }
  if (!arg(args, 2).empty()) {
    caller->mAdIntervalTime = number(args[2]);
    mainFrame.mAdIntervalTime = caller->mAdIntervalTime;
  }
  if (!arg(args, 3).empty()) {
    caller->mAdFlag = number(args[3]);
  }
  const int flags = number(arg(args, 3));
  int placement = number(arg(args, 0));
  if (placement != kAdTop && placement != kAdWholeFrame && placement != kAdBottom) {
    placement = kAdTop;
  }
  const bool tablet = caller->platform().deviceProfile().idiom == platform::DeviceIdiom::Tablet;
  const double strip = tablet ? 90 : 50;
  const platform::Rect area = window.bounds();
  // In a 320 by 460 window on a phone, the bottom strip is {0, 410, 320, 50} and the top one {0,
  // 0, 320, 50}.
  const platform::Rect frame = placement == kAdWholeFrame ? area
                               : placement == kAdBottom
                                   ? platform::Rect{0, area.height - strip, area.width, strip}
                                   : platform::Rect{0, 0, area.width, strip};

  if (mainFrame.meAdBrwView) {
    VAzazuzoView& ad = *mainFrame.meAdBrwView;
    ad.setHidden(false);
    ad.meBrwWnd = &window;
    // A strip that changes place is moved and hidden again, which selects the interval timer
    // below; one that stays in place is visible, so its display timer is reset instead.
    if (mainFrame.mAdType != placement) {
      mainFrame.mAdType = placement;
      ad.setFrame(frame);
      ad.setHidden(true);
    }
    if (ad.hidden()) {
      mainFrame.mAdIntervalTimer.reset();
    } else {
      mainFrame.mAdDisplayTimer.reset();
    }
  } else {
    VAzazuzoWidgetContainer* widgets = caller->brwWidgetContainer();
    std::unique_ptr<VAzazuzoView> view = widgets != nullptr ? widgets->popReuseBrwView() : nullptr;
    if (!view) {
      view = std::make_unique<VAzazuzoView>(caller->services(), kViewAd);
    }
    // Runs for pooled and new views alike, so a pooled view is bound to this controller, widget
    // and window before it loads anything.
    view->initWithFrame(frame, &ctrler, caller->mwWgt, &window, "", kViewAd);
    mainFrame.mAdType = placement;
    mainFrame.setAdBrwView(std::move(view));
  }
  VAzazuzoView& ad = *mainFrame.meAdBrwView;
  // The view is kept between calls, so flags from the previous advertisement are cleared before
  // this call's are set.
  ad.mFlag = 0;
  if ((flags & kAdOtherHostsOutside) != 0) {
    ad.mFlag |= kViewFlagOpenOtherHostsOutside;
  }
  ad.loadWithUrl(advertisementUrl(
      {serverUrl, setting(caller->services(), "ad_digest_text"),
       caller->mwWgt && caller->mwWgt->appId ? *caller->mwWgt->appId : std::string(), tablet,
       placement == kAdWholeFrame}));
  // The time may stem from an earlier call. Below 1, no display timer is started here.
  if (mainFrame.mAdDisplayTime >= 1) {
    mainFrame.scheduleAdDisplay();
  }
}

// Hides the strip but keeps its view in the main frame, where the next openAd finds it. The timers
// are stopped as well, so that none acts on the strip after it was closed.
void EUExWindow::closeAD(const std::vector<std::string>&) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->mType != kViewMain || caller->meBrwCtrler == nullptr) {
    return;
  }
  VAzazuzoMainFrame* mainFrame = caller->meBrwCtrler->meBrwMainFrm();
  if (mainFrame == nullptr || !mainFrame->meAdBrwView) {
    return;
  }
  mainFrame->meAdBrwView->setHidden(true);
  caller->mFlag &= ~kViewFlagShowsAd;
  mainFrame->invalidateAdTimers();
}

}  // namespace corvane
