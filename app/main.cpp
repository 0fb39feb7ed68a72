// The engine program: a widget in a window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/CommandLine.h"
#include "app/CorvaneDelegate.h"
#include "app/EngineSetup.h"
#include "app/HomeLock.h"
#include "app/LoopbackPort.h"
#include "app/StartProblems.h"
#include "app/WidgetTestRun.h"
#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "platform/gtk/GioFolderWatch.h"
#include "platform/gtk/GtkApplicationShell.h"
#include "platform/gtk/GtkPlatform.h"
#include "plugins/BuiltinPlugins.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

fs::path builtBundle(const char* argv0) {
  if (const char* bundle = std::getenv("CORVANE_BUNDLE"); bundle != nullptr && *bundle != '\0') {
    return bundle;
  }
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    self = fs::absolute(argv0);
  }
  return self.parent_path().parent_path() / "Corvane.app";
}

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool underVirtualDisplay() {
  return std::getenv("CORVANE_UNDER_XVFB") != nullptr;
}

// A headless engine has no window anyone can open the inspector in, so
// WebKit's remote inspector serves it over HTTP instead. WebKit reads the
// address once, when it starts, so this runs before GTK and WebKit do.
bool offerRemoteInspector() {
  std::string address;
  if (const char* set = std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"); set != nullptr && *set) {
    address = set;
  } else {
    auto port = freeLoopbackPort(kDefaultInspectorPort);
    if (!port) {
      std::cerr << "corvane: no free port for the inspector" << std::endl;
      return false;
    }
    address = "127.0.0.1:" + std::to_string(*port);
    setenv("WEBKIT_INSPECTOR_HTTP_SERVER", address.c_str(), 1);
  }
  std::cerr << "inspector: http://" << address << std::endl;
  return true;
}

// Starts the engine again under a private X server of its own.
int rerunUnderVirtualDisplay(int argc, char** argv) {
  setenv("CORVANE_UNDER_XVFB", "1", 1);
  std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                          const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
  std::string self = fs::read_symlink("/proc/self/exe").string();
  args.push_back(self.data());
  for (int i = 1; i < argc; ++i) {
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::perror("corvane: cannot start xvfb-run for --headless");
  return 1;
}

std::optional<fs::path> temporaryTestHome() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "corvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("corvane: cannot make a home folder for the tests");
    return std::nullopt;
  }
  return fs::path(pattern);
}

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

// Marks, in the page, the second animation frame after now. A page runs its
// animation-frame callbacks only while it is shown, and the second one only
// after the first frame has been painted and handed to the window.
constexpr const char* kMarkPaintedFrames =
    "window.__corvanePaintedFrames=0;requestAnimationFrame(function(){"
    "requestAnimationFrame(function(){window.__corvanePaintedFrames=2;});});";
constexpr const char* kReadPaintedFrames = "window.__corvanePaintedFrames";
constexpr std::chrono::milliseconds kPaintPollInterval{50};
// A page that never paints (hidden, hung) still gets its picture.
constexpr std::chrono::milliseconds kPaintWaitLimit{10000};
// How long a test page may take to call zodTest.done().
constexpr double kDefaultTestPageSeconds = 20;
// Saving in an editor changes several files (and some twice) in a moment;
// the page reloads once after they have settled.
constexpr std::chrono::milliseconds kReloadSettleTime{300};

struct Engine {
  std::unique_ptr<platform::gtk::GtkPlatform> platform;
  std::unique_ptr<CorvaneDelegate> delegate;
  platform::TimerHandle quitTimer;
  platform::TimerHandle screenshotTimer;
  std::chrono::steady_clock::time_point paintWaitEnd;
  std::optional<std::string> screenshotFile;
  bool startPageShown = false;
  // Pages that failed to load so far; one before the splash gave way means
  // the start page itself failed (the splash gives way either way).
  int pageFailures = 0;
  bool startPageFailed = false;
  bool screenshotTaken = false;
  int exitStatus = 0;
  // What keeps the widget from starting.
  std::unique_ptr<StartProblems> startProblems;
  // test-widget: the run of the test pages, and the page script with the
  // test helper added.
  std::unique_ptr<WidgetTestRun> testRun;
  std::string testPageScript;
  platform::TimerHandle testStartTimer;
  std::optional<std::string> junitFile;
  // run --watch: the widget folder's monitors and the pending reload.
  std::unique_ptr<platform::gtk::GioFolderWatch> folderWatch;
  platform::TimerHandle reloadTimer;

  void reloadSoon(const fs::path& changed) {
    // One line per reload, not per file event: saving makes several.
    if (!reloadTimer.active()) {
      std::cerr << "corvane: " << changed.string() << " changed; reloading" << std::endl;
    }
    if (changed.filename() == "config.xml") {
      std::cerr << "corvane: config.xml is read when the engine starts; run the widget again to "
                   "apply the change"
                << std::endl;
    }
    reloadTimer =
        platform->mainLoop().addTimer(kReloadSettleTime, platform::TimerRepeat::Once, [this] {
          reloadTimer.reset();
          if (VAzazuzoView* page = delegate->frontPage()) {
            startProblems->filesChanged(*page);
          }
        });
  }

  // The picture is taken once the front page has painted itself into the
  // window: after the page's second animation frame, and then two frames
  // of the window's own clock, so that the page's frame has reached the web
  // view the window draws. A fixed delay was not enough on a busy machine:
  // the page, hidden behind the splash until then, had not painted yet and
  // the picture came out blank.
  void screenshotWhenPainted() {
    if (VAzazuzoView* page = delegate->frontPage()) {
      page->webView().evaluateScriptNoResult(kMarkPaintedFrames);
    }
    paintWaitEnd = std::chrono::steady_clock::now() + kPaintWaitLimit;
    screenshotTimer =
        platform->mainLoop().addTimer(kPaintPollInterval, platform::TimerRepeat::Repeating, [this] {
          Engine& self = *this;
          VAzazuzoView* page = self.delegate->frontPage();
          const bool painted =
              page == nullptr || page->webView().evaluateScript(kReadPaintedFrames) == "2";
          if (!painted && std::chrono::steady_clock::now() < self.paintWaitEnd) {
            return;
          }
          self.screenshotTimer.reset();
          self.platform->nativeWindow().afterFrames(2, [&self] { self.takeScreenshot(); });
        });
  }

  void takeScreenshot() {
    screenshotTimer.reset();
    if (screenshotTaken || !screenshotFile) {
      return;
    }
    screenshotTaken = true;
    if (platform->window().saveScreenshot(*screenshotFile)) {
      std::cerr << "corvane: screenshot written to " << *screenshotFile << std::endl;
    } else {
      std::cerr << "corvane: could not write the screenshot " << *screenshotFile << std::endl;
      exitStatus = 1;
    }
  }

  // Before the engine ends on --quit-after, a screenshot asked for is taken,
  // or its absence reported: a run must not end quietly without it.
  void finishScreenshot() {
    if (!screenshotFile || screenshotTaken) {
      return;
    }
    if (startPageShown) {
      takeScreenshot();
      return;
    }
    std::cerr << "corvane: no screenshot: the start page was not shown before the engine ended"
              << std::endl;
    exitStatus = 1;
  }

  // A run that ends on --quit-after without its start page on the screen
  // failed, and says so: a script or test waiting on it must not read
  // success.
  void finishStartPage() {
    if (startPageShown && !startPageFailed) {
      return;
    }
    std::cerr << (startPageFailed ? "corvane: the start page could not be loaded"
                                  : "corvane: the start page was not shown before the engine ended")
              << std::endl;
    exitStatus = 1;
  }
};

// The widget folder as the author named it: the one watched and tested.
fs::path authorWidgetFolder(const RunOptions& options, const EngineSetup& setup) {
  std::error_code ec;
  return fs::weakly_canonical(
      options.widgetDir ? fs::path(*options.widgetDir) : setup.bundle / "widget", ec);
}

// test-widget: the widget's test pages run in the front page one after
// another; the TAP lines go to standard output, and the run ends with the
// last page.
void prepareTestRun(Engine& engine, platform::gtk::GtkApplicationShell& shell,
                    const RunOptions& options, const EngineSetup& setup) {
  const fs::path folder = authorWidgetFolder(options, setup);
  auto pages = widgetTestPages(folder);
  if (pages.empty()) {
    std::cerr << "corvane: no test pages in " << (folder / "tests").string() << " (tests/*.html)"
              << std::endl;
  }
  const double seconds = options.testPageTimeoutSeconds.value_or(kDefaultTestPageSeconds);
  engine.junitFile = options.junitFile;
  WidgetTestRun::Hooks hooks{
      .loadPage =
          [&engine](const std::string& url) {
            if (VAzazuzoView* page = engine.delegate->frontPage()) {
              page->loadWithUrl(url);
            } else {
              engine.testRun->pageLoadFailed(url, "there is no page in front");
            }
          },
      .print = [](const std::string& text) { std::cout << text << std::flush; },
      .finished =
          [&engine, &shell, name = folder.filename().string()](int status) {
            engine.exitStatus = status;
            if (!engine.startProblems->problems().empty()) {
              std::cerr << "corvane: the widget itself cannot start (see above)" << std::endl;
              engine.exitStatus = 1;
            }
            if (engine.junitFile &&
                !base::writeFileAtomically(*engine.junitFile,
                                           junitXml(name, engine.testRun->results()))) {
              std::cerr << "corvane: could not write " << *engine.junitFile << std::endl;
              engine.exitStatus = 1;
            }
            // Ends after this page event, through the usual termination.
            engine.platform->mainLoop().post([&shell] { shell.terminate(); });
          },
  };
  const auto limit = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  engine.testRun =
      std::make_unique<WidgetTestRun>(engine.platform->mainLoop(), setup.bundle / "widget",
                                      std::move(pages), limit, std::move(hooks));
  // A start page that never finishes loading must not hold the tests.
  engine.testStartTimer =
      engine.platform->mainLoop().addTimer(limit, platform::TimerRepeat::Once, [&engine] {
        std::cerr << "corvane: the start page was not shown in time; the tests run anyway"
                  << std::endl;
        engine.testStartTimer.reset();
        engine.testRun->start();
      });
}

int startEngine(Engine& engine, platform::gtk::GtkApplicationShell& shell,
                const RunOptions& options, const EngineSetup& setup) {
  platform::gtk::GtkPlatformOptions platformOptions;
  platformOptions.settingsFile = setup.home / "Library" / "settings.json";
  platformOptions.applicationId = setup.applicationId;
  platformOptions.windowTitle = "Corvane";
  platformOptions.webDataDirectory = setup.home / "Library" / "WebKit";
  platformOptions.cookieFile = setup.home / "Library" / "Cookies" / "cookies.sqlite";
  engine.platform = std::make_unique<platform::gtk::GtkPlatform>(platformOptions);
  engine.platform->setInspectorEnabled(options.inspect);
  const fs::path widgetFolder = authorWidgetFolder(options, setup);
  // Pages load local files only from the application's own folders: the
  // documents (installed widgets and their data), the temporary folder, the
  // bundle and the author's widget folder. The home's Library is the
  // engine's alone.
  std::vector<fs::path> pageFolders = {setup.home / "Documents", setup.home / "tmp", setup.bundle};
  if (!widgetFolder.empty()) {
    pageFolders.push_back(widgetFolder);
  }
  if (!engine.platform->confineLocalFiles(pageFolders)) {
    std::cerr << "corvane: local files could not be confined to the application's folders"
              << std::endl;
  }
  engine.startProblems =
      std::make_unique<StartProblems>(widgetFolder,
                                      setup.devMode == "YES" ? StartProblems::Window::ShowsProblems
                                                             : StartProblems::Window::Untouched,
                                      std::cerr);
  engine.startProblems->checkFolder();

  BUtility::setFileKey(setup.fileKey);
  BUtility::setQuorelDevMode(setup.devMode);
  engine.delegate =
      std::make_unique<CorvaneDelegate>(*engine.platform, EngineFolders{setup.home, setup.bundle});
  registerBuiltinPlugins(engine.delegate->plugins());
  engine.delegate->services().archiveLimits.maxBytes = setup.unzipLimitMb * kMebibyte;
  // Log lines go to standard output as the page wrote them; warnings and
  // errors, the page's uncaught ones included, to standard error with
  // their level.
  engine.delegate->services().consoleSink = [&engine](const platform::ConsoleMessage& message) {
    if (engine.testRun && engine.testRun->consoleMessage(message)) {
      return;
    }
    switch (message.level) {
      case platform::ConsoleLevel::Log:
        // Under test-widget standard output carries only the TAP report.
        (engine.testRun ? std::cerr : std::cout) << message.text << std::endl;
        break;
      case platform::ConsoleLevel::Warning:
        std::cerr << "warning: " << message.text << std::endl;
        break;
      case platform::ConsoleLevel::Error:
        std::cerr << "error: " << message.text << std::endl;
        break;
    }
  };
  engine.delegate->services().pageLoadFailed = [&engine](const std::string& url,
                                                         const std::string& message) {
    ++engine.pageFailures;
    std::cerr << "corvane: a page could not be loaded: " << url << " (" << message << ")"
              << std::endl;
    engine.startProblems->startPageFailed(url, message);
    if (engine.testRun) {
      engine.testRun->pageLoadFailed(url, message);
    }
  };
  shell.attach(*engine.delegate, engine.platform->nativeWindow());
  if (options.testWidget) {
    prepareTestRun(engine, shell, options, setup);
  }
  if (options.watch) {
    engine.folderWatch = std::make_unique<platform::gtk::GioFolderWatch>(
        widgetFolder, [&engine](const fs::path& changed) { engine.reloadSoon(changed); });
    std::cerr << "corvane: watching " << widgetFolder.string() << " for changes" << std::endl;
  }
  engine.delegate->services().terminateApplication = [&shell] { shell.terminate(); };

  if (options.quitAfterSeconds) {
    engine.quitTimer = engine.platform->mainLoop().addTimer(
        std::chrono::milliseconds(static_cast<long>(*options.quitAfterSeconds * 1000)),
        platform::TimerRepeat::Once, [&engine, &shell] {
          engine.finishScreenshot();
          engine.finishStartPage();
          shell.terminate();
        });
  }

  engine.delegate->didFinishLaunching({});
  if (options.testWidget) {
    // The page script is evaluated in every page when it has loaded; the
    // views read it through this pointer at that moment.
    engine.testPageScript = engine.delegate->QuorelJS() + "\n" + zodTestHelperScript();
    engine.delegate->services().quorelJs = &engine.testPageScript;
  }
  engine.delegate->didRegisterForRemoteNotifications(
      pushTokenDescription(engine.platform->deviceProfile().deviceIdentifier));

  engine.screenshotFile = options.screenshotFile;
  if (auto* controller = engine.delegate->meBrwCtrler()) {
    controller->onStartPageShown = [&engine] {
      engine.startPageShown = true;
      engine.startPageFailed = engine.pageFailures > 0;
      if (engine.testRun) {
        if (engine.testStartTimer.active()) {
          engine.testStartTimer.reset();
          engine.testRun->start();
        }
        return;
      }
      if (VAzazuzoView* page = engine.delegate->frontPage()) {
        engine.startProblems->startPageShown(*page);
      }
      if (engine.screenshotFile) {
        engine.screenshotWhenPainted();
      }
    };
  }
  return 0;
}

int handleRemote(Engine& engine, const RunOptions& options) {
  if (!engine.delegate) {
    return 1;
  }
  if (options.pushPayload) {
    engine.delegate->didReceiveRemoteNotification(*options.pushPayload);
  }
  if (options.openUrl) {
    engine.delegate->handleOpenURL(*options.openUrl);
  }
  if (options.rotate) {
    engine.platform->rotateClockwise();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseCommandLine(args);
  if (auto* error = std::get_if<CommandLineError>(&parsed)) {
    std::cerr << "corvane: " << error->message << "\n" << commandLineUsage();
    return 2;
  }
  RunOptions options = std::get<RunOptions>(parsed);
  const bool messageOnly = options.isMessageOnly();
  // A widget's tests start from nothing: a home of their own, made once the
  // program runs on its display and removed afterwards, unless one is named.
  const bool needsTestHome = options.testWidget && !options.homeDir;
  const auto optionsAreUsable = [&options] {
    if (auto error = checkRunOptions(options)) {
      std::cerr << "corvane: " << error->message << "\n";
      return false;
    }
    return true;
  };
  if (!messageOnly && !needsTestHome && !optionsAreUsable()) {
    return 1;
  }
  if (options.headless && !haveDisplay() && !underVirtualDisplay()) {
    return rerunUnderVirtualDisplay(argc, argv);
  }
  std::optional<fs::path> testHome;
  if (needsTestHome) {
    testHome = temporaryTestHome();
    if (!testHome) {
      return 1;
    }
    options.homeDir = testHome->string();
    if (!optionsAreUsable()) {
      std::error_code ignored;
      fs::remove_all(*testHome, ignored);
      return 1;
    }
  }
  if (messageOnly) {
    if (auto problem = platform::gtk::GtkApplicationShell::sessionBusProblem()) {
      std::cerr << "corvane: no session bus: " << *problem
                << ", start the engine and this command under one dbus-run-session\n";
      return 1;
    }
  }
  if (!messageOnly && options.inspect && options.headless &&
      (underVirtualDisplay() || !haveDisplay()) && !offerRemoteInspector()) {
    return 1;
  }

  std::error_code ec;
  const fs::path home =
      fs::absolute(options.homeDir ? fs::path(*options.homeDir) : defaultHomeFolder(), ec);
  // The lock, not the session bus, keeps a second engine off a home in use:
  // without a bus every invocation would become an engine of its own.
  std::optional<HomeLock> homeLock;
  if (!messageOnly) {
    auto lock = HomeLock::acquire(home);
    if (auto* error = std::get_if<SetupError>(&lock)) {
      std::cerr << "corvane: " << error->message << "\n";
      return 1;
    }
    homeLock = std::move(std::get<HomeLock>(lock));
    // Writes cut short by an engine that was killed; no one else writes here
    // while the lock is held.
    base::removeAtomicLeftovers(home / "Library");
  }
  platform::gtk::GtkApplicationShell shell(applicationIdForHome(home));
  Engine engine;
  int status = shell.run(argc, argv, [&](const std::vector<std::string>& received, bool remote) {
    if (remote) {
      auto remoteOptions = parseCommandLine(received);
      auto* remoteRun = std::get_if<RunOptions>(&remoteOptions);
      return remoteRun != nullptr ? handleRemote(engine, *remoteRun) : 2;
    }
    if (messageOnly) {
      std::cerr << "corvane: no engine is running for " << home.string() << "\n";
      shell.quit(1);
      return 1;
    }
    // Only the engine that runs prepares its folders: a later invocation for
    // the same home only hands its message over.
    auto prepared = prepareEngine(options, builtBundle(argv[0]));
    if (auto* error = std::get_if<SetupError>(&prepared)) {
      std::cerr << "corvane: " << error->message << "\n";
      shell.quit(1);
      return 1;
    }
    return startEngine(engine, shell, options, std::get<EngineSetup>(prepared));
  });
  shell.detach();
  engine.testRun.reset();
  engine.folderWatch.reset();
  engine.delegate.reset();
  engine.platform.reset();
  if (testHome) {
    homeLock.reset();
    std::error_code ignored;
    fs::remove_all(*testHome, ignored);
  }
  return status != 0 ? status : engine.exitStatus;
}
