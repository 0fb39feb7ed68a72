#include "app/program/EngineRun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/AuthorPaths.h"
#include "app/CommandLine.h"
#include "app/CorvaneDelegate.h"
#include "app/EngineSetup.h"
#include "app/StartProblems.h"
#include "app/WidgetTestRun.h"
#include "app/program/ScreenshotTaker.h"
#include "app/program/WatchReload.h"
#include "app/program/WindowSetup.h"
#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "base/Translation.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "net/HttpGeocoder.h"
#include "platform/gtk/GtkApplicationShell.h"
#include "platform/gtk/GtkPlatform.h"
#include "plugins/BuiltinPlugins.h"
#include "plugins/pay/PaymentCenter.h"

namespace fs = std::filesystem;

namespace corvane::program {

namespace {

// How long a test page may take to call zodTest.done().
constexpr double kDefaultTestPageSeconds = 20;

// A push token is the device's per-installation identifier, shown the way
// the phone platform shows token data: "<0a1b2c3d 4e5f…>".
std::string pushTokenDescription(const std::string& identifier) {
  std::string text = "<";
  for (size_t i = 0; i < identifier.size(); ++i) {
    if (i > 0 && i % 8 == 0) {
      text += ' ';
    }
    text += identifier[i];
  }
  return text + ">";
}

std::chrono::milliseconds fromSeconds(double seconds) {
  return std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

// The widget folder as the author named it: the one watched and tested.
fs::path authorWidgetFolder(const RunOptions& options, const EngineSetup& setup) {
  std::error_code ec;
  return fs::weakly_canonical(
      options.widgetDir ? fs::path(*options.widgetDir) : setup.bundle / "widget", ec);
}

}  // namespace

EngineRun::EngineRun(platform::gtk::GtkApplicationShell& shell) : shell_(shell) {}

EngineRun::~EngineRun() {
  end();
}

void EngineRun::end() {
  if (screenshot_ && screenshot_->failed()) {
    exitStatus_ = 1;
  }
  testRun_.reset();
  watch_.reset();
  shell_.setCutShortStatus(nullptr);
  screenshot_.reset();
  testStartTimer_.reset();
  delegate_.reset();
  platform_.reset();
}

int EngineRun::start(const RunOptions& options, const EngineSetup& setup) {
  // Before anything the engine draws: its own texts follow the user's language.
  useTranslations(setup.bundle / "locale");
  platform::gtk::GtkPlatformOptions platformOptions;
  platformOptions.settingsFile = setup.home / "Library" / "settings.json";
  platformOptions.applicationId = setup.applicationId;
  platformOptions.window =
      windowOptionsFor(authorWidgetFolder(options, setup), setup.home / "Library" / "Icons",
                       setup.applicationId, std::cerr);

  platformOptions.webDataDirectory = setup.home / "Library" / "WebKit";
  platformOptions.webCacheDirectory = setup.cache / "WebKit";
  platformOptions.cookieFile = setup.home / "Library" / "Cookies" / "cookies.sqlite";
  platformOptions.contactsFile = setup.contactsFile;
  platformOptions.gpsdAddress = setup.gpsdAddress;
  platformOptions.iioRoot = setup.iioRoot;
  platform_ = std::make_unique<platform::gtk::GtkPlatform>(platformOptions);
  platform_->startWebProcess();
  if (!setup.geocoderUrl.empty()) {
    platform_->setGeocoder(
        std::make_unique<net::HttpGeocoder>(net::engineHttpClient(), setup.geocoderUrl));
  }
  platform_->setInspectorEnabled(options.inspect);
  const fs::path widgetFolder = authorWidgetFolder(options, setup);
  // Pages load local files only from the application's own folders: the
  // documents (installed widgets and their data), the temporary folder, the
  // bundle and the author's widget folder. The home's Library is the
  // engine's alone.
  std::vector<fs::path> pageFolders = {setup.home / "Documents", setup.home / "tmp", setup.bundle};
  if (!widgetFolder.empty()) {
    pageFolders.push_back(widgetFolder);
  }
  if (!platform_->confineLocalFiles(pageFolders)) {
    std::cerr << "corvane: local files could not be confined to the application's folders"
              << std::endl;
  }
  authorPaths_ = std::make_unique<AuthorPaths>(setup.bundle / "widget", widgetFolder);
  startProblems_ =
      std::make_unique<StartProblems>(widgetFolder,
                                      setup.devMode == "YES" ? StartProblems::Window::ShowsProblems
                                                             : StartProblems::Window::Untouched,
                                      std::cerr);
  startProblems_->checkFolder();

  BUtility::setFileKey(setup.fileKey);
  BUtility::setQuorelDevMode(setup.devMode);
  delegate_ =
      std::make_unique<CorvaneDelegate>(*platform_, EngineFolders{setup.home, setup.bundle});
  registerBuiltinPlugins(delegate_->plugins());
  delegate_->services().archiveLimits.maxBytes = setup.unzipLimitMb * kMebibyte;
  delegate_->services().httpTextLimit = setup.httpTextLimitMb * kMebibyte;
  delegate_->services().jabberDomain = setup.jabberDomain;
  delegate_->setPaymentReturn(
      [](const std::string& url) { return pay::PaymentCenter::shared().handleReturn(url); });
  delegate_->services().media = setup.media;
  wireConsole();
  wirePageFailures();
  shell_.attach(*delegate_, platform_->nativeWindow());
  if (options.testWidget) {
    prepareTestRun(options, setup);
  }
  if (options.watch) {
    watch_ = std::make_unique<WatchReload>(platform_->mainLoop(), widgetFolder, [this] {
      if (VAzazuzoView* page = delegate_->frontPage()) {
        startProblems_->filesChanged(*page);
      }
    });
  }
  delegate_->services().terminateApplication = [this] { shell_.terminate(); };
  shell_.setCutShortStatus([this] {
    return exitStatus_ != 0 || (screenshot_ && screenshot_->failed()) ? std::max(exitStatus_, 1)
                                                                      : 0;
  });
  // Ctrl+Q ends the application the way closing its window does.
  platform_->nativeWindow().onQuitRequested = [this] { shell_.terminate(); };
  if (options.quitAfterSeconds) {
    quitAfter(*options.quitAfterSeconds);
  }

  delegate_->didFinishLaunching({});
  if (options.testWidget) {
    // The page script is evaluated in every page when it has loaded; the
    // views read it through this pointer at that moment.
    testPageScript_ = delegate_->QuorelJS() + "\n" + zodTestHelperScript();
    delegate_->services().quorelJs = &testPageScript_;
  }
  delegate_->didRegisterForRemoteNotifications(
      pushTokenDescription(platform_->deviceProfile().deviceIdentifier));

  if (options.screenshotFile) {
    screenshot_ = std::make_unique<ScreenshotTaker>(
        *platform_, [this] { return delegate_->frontPage(); }, *options.screenshotFile);
  }
  if (auto* controller = delegate_->meBrwCtrler()) {
    controller->onStartPageShown = [this] { startPageShown(); };
    controller->onStartPageLoaded = [this] { startPage_.loaded(); };
    controller->onStartPageFailed = [this](const std::string& url, const std::string& message) {
      startPage_.failed();
      startProblems_->startPageFailed(url, message);
    };
  }
  return 0;
}

// Log lines go to standard output as the page wrote them; warnings and
// errors, the page's uncaught ones included, to standard error with their
// level.
void EngineRun::wireConsole() {
  delegate_->services().consoleSink = [this](const platform::ConsoleMessage& pageMessage) {
    platform::ConsoleMessage message = pageMessage;
    message.text = authorPaths_->authorText(message.text);
    if (testRun_ && testRun_->consoleMessage(message)) {
      return;
    }
    switch (message.level) {
      case platform::ConsoleLevel::Log:
        // Under test-widget standard output carries only the TAP report.
        (testRun_ ? std::cerr : std::cout) << message.text << std::endl;
        break;
      case platform::ConsoleLevel::Warning:
        std::cerr << "warning: " << message.text << std::endl;
        break;
      case platform::ConsoleLevel::Error:
        std::cerr << "error: " << message.text << std::endl;
        break;
    }
  };
}

void EngineRun::wirePageFailures() {
  delegate_->services().pageLoadFailed = [this](const std::string& pageUrl,
                                                const std::string& pageMessage) {
    // WebKit's reason names the file too.
    const std::string url = authorPaths_->authorText(pageUrl);
    const std::string message = authorPaths_->authorText(pageMessage);
    std::cerr << "corvane: a page could not be loaded: " << url << " (" << message << ")"
              << std::endl;
    if (testRun_) {
      testRun_->pageLoadFailed(url, message);
    }
  };
}

// test-widget: the widget's test pages run in the front page one after
// another; the TAP lines go to standard output, and the run ends with the
// last page.
void EngineRun::prepareTestRun(const RunOptions& options, const EngineSetup& setup) {
  const fs::path folder = authorWidgetFolder(options, setup);
  auto pages = widgetTestPages(folder);
  if (pages.empty()) {
    std::cerr << "corvane: no test pages in " << (folder / "tests").string() << " (tests/*.html)"
              << std::endl;
  }
  junitFile_ = options.junitFile;
  WidgetTestRun::Hooks hooks{
      .loadPage =
          [this](const std::string& url) {
            if (VAzazuzoView* page = delegate_->frontPage()) {
              page->loadWithUrl(url);
            } else {
              testRun_->pageLoadFailed(url, "there is no page in front");
            }
          },
      .print = [](const std::string& text) { std::cout << text << std::flush; },
      .finished =
          [this, name = folder.filename().string()](int status) {
            exitStatus_ = status;
            if (!startProblems_->problems().empty()) {
              std::cerr << "corvane: the widget itself cannot start (see above)" << std::endl;
              exitStatus_ = 1;
            }
            if (junitFile_ &&
                !base::writeFileAtomically(*junitFile_, junitXml(name, testRun_->results()))) {
              std::cerr << "corvane: could not write " << *junitFile_ << std::endl;
              exitStatus_ = 1;
            }
            // Ends after this page event, through the usual termination.
            platform_->mainLoop().post([this] { shell_.terminate(); });
          },
  };
  const auto limit = fromSeconds(options.testPageTimeoutSeconds.value_or(kDefaultTestPageSeconds));
  testRun_ = std::make_unique<WidgetTestRun>(platform_->mainLoop(), setup.bundle / "widget",
                                             std::move(pages), limit, std::move(hooks));
  // A start page that never finishes loading must not hold the tests.
  testStartTimer_ = platform_->mainLoop().addTimer(limit, platform::TimerRepeat::Once, [this] {
    std::cerr << "corvane: the start page was not shown in time; the tests run anyway" << std::endl;
    testStartTimer_.reset();
    testRun_->start();
  });
}

void EngineRun::quitAfter(double seconds) {
  shell_.terminateAfter(fromSeconds(seconds), [this] {
    if (screenshot_) {
      screenshot_->finish(splashGone_);
    }
    if (!startPage_.finish()) {
      exitStatus_ = 1;
    }
  });
}

void EngineRun::startPageShown() {
  splashGone_ = true;
  if (testRun_) {
    if (testStartTimer_.active()) {
      testStartTimer_.reset();
      testRun_->start();
    }
    return;
  }
  if (VAzazuzoView* page = delegate_->frontPage()) {
    startProblems_->startPageShown(*page);
  }
  if (screenshot_) {
    screenshot_->startPageShown();
  }
}

int EngineRun::handleRemote(const RunOptions& options) {
  if (!delegate_) {
    return 1;
  }
  if (options.pushPayload) {
    delegate_->didReceiveRemoteNotification(*options.pushPayload);
  }
  if (options.openUrl) {
    delegate_->handleOpenURL(*options.openUrl);
  }
  if (options.rotate) {
    platform_->rotateClockwise();
  }
  return 0;
}

}  // namespace corvane::program
