// Figures for zodWindow windows in the real web view:
//  (1) time from a page's zodWindow.open to the new page hearing
//      onStateChange(0), side by side with a bare WebKitWebView created and
//      loaded with the same page (goal: at most 1.2 times with a view from
//      the reuse pool, 1.5 times with a new one while earlier windows stay
//      open, against bare views made while as many stay open);
//  (2) memory per open window, side by side with a bare extra web view
//      (goal: at most 1.2 times);
//  (3) memory while one window is opened and closed 200 times, and on to
//      600 to see whether it levels off.
// Memory is the resident size of this process and every process it started
// (WebKit's web and network processes). Prints figures; asserts nothing.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"
#include "WindowPlacement.h"
#include "base/BUtility.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/PluginParser.h"
#include "bridge/PluginRegistry.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "plugins/BuiltinPlugins.h"
#include "support/TempDir.h"
#include "widget/WWidgetMgr.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;
constexpr int kOpenWindows = 8;
constexpr int kLoop = 200;
constexpr int kLoopLong = 600;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Resident memory of this process and all its descendants, in kilobytes,
// in total and by program (the engine, WebKit's web and network processes).
struct TreeMemory {
  long totalKb = 0;
  std::map<std::string, long> kbByProgram;
  std::map<std::string, int> countByProgram;
};

TreeMemory treeMemory() {
  std::map<int, int> parents;
  std::map<int, long> rss;
  std::map<int, std::string> programs;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
      continue;
    }
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    const int pid = std::stoi(name);
    parents[pid] = ppid;
    programs[pid] = line.substr(open + 1, close - open - 1);
    std::ifstream statm(entry.path() / "statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    rss[pid] = resident * (sysconf(_SC_PAGESIZE) / 1024);
  }
  const int self = getpid();
  TreeMemory memory;
  for (const auto& [pid, kb] : rss) {
    for (int p = pid; p > 1; p = parents.count(p) ? parents[p] : 0) {
      if (p == self) {
        const std::string program = pid == self ? "bench" : programs[pid];
        memory.totalKb += kb;
        memory.kbByProgram[program] += kb;
        ++memory.countByProgram[program];
        break;
      }
    }
  }
  return memory;
}

std::string describe(const TreeMemory& memory) {
  std::string text;
  for (const auto& [program, kb] : memory.kbByProgram) {
    text += (text.empty() ? "" : ", ") + program + " x" +
            std::to_string(memory.countByProgram.at(program)) + " " + std::to_string(kb / 1024) +
            " MiB";
  }
  return text;
}

// Lets memory settle after a burst of work before it is read.
TreeMemory settledMemory() {
  e2e::runUntil([] { return false; }, std::chrono::milliseconds(1500));
  return treeMemory();
}

long settledRssKb() {
  return settledMemory().totalKb;
}

std::string pageHtml() {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>w</title></head>"
         "<body style='background:#2a6'><h1>A window</h1><p>Some text of the page.</p>"
         "<script>window.zodOnload = function () {"
         "  zodWindow.onStateChange = function (s) {"
         "    if (s === 0) console.log('front ' + location.search.substring(1));"
         "  };"
         "};</script></body></html>";
}

class Engine {
 public:
  Engine() : decider_(e2e::gtkPlatform()) {
    const fs::path widget = folder_ / "Corvane.app" / "widget";
    fs::create_directories(widget);
    std::ofstream(widget / "config.xml")
        << "<widget appId='123' version='1.0'><content src='index.html'/></widget>";
    std::ofstream(widget / "index.html") << pageHtml();
    std::ofstream(widget / "page.html") << pageHtml();
    pageUrl = "file://" + (widget / "page.html").string();
    fs::create_directories(folder_ / "home" / "Documents");
    fs::create_directories(folder_ / "home" / "tmp");
    BUtility::setHomePath(folder_ / "home");
    BUtility::setQuorelDocument(folder_ / "home" / "Documents");
    BUtility::setResourcePath(folder_ / "Corvane.app");
    registerBuiltinPlugins(registry_);
    quorelJs_ =
        readFile(fs::path(CORVANE_SOURCE_RESOURCES) / "zod" / "zod.js") + "\n" +
        PluginParser().initPluginJS(fs::path(CORVANE_SOURCE_RESOURCES) / "plugin.xml").value_or("");
    services_.platform = &e2e::gtkPlatform();
    services_.plugins = &registry_;
    services_.quorelJs = &quorelJs_;
    services_.navigationDelegate = &decider_;
    services_.consoleSink = [this](const platform::ConsoleMessage& line) {
      // Each page names itself: the start page, too, hears that it is in
      // front again when a window closes, and its line may arrive late.
      if (line.text == "front " + awaited_) {
        ++fronts_;
        lastFront_ = Clock::now();
      }
    };
    ctrler_ = std::make_unique<VAzazuzoController>(services_, e2e::gtkPlatform().window());
    ctrler_->setMwWgtMgr(&mgr_);
    e2e::gtkPlatform().window().present();
    ctrler_->loadView();
    e2e::runUntil([&] { return !ctrler_->isSplashShown(); }, std::chrono::seconds(60));
  }
  ~Engine() {
    ctrler_.reset();
    e2e::drainMainContext();
  }

  VAzazuzoWindowContainer& container() {
    return *ctrler_->brwWidgetContainer()->meRootBrwWndContainer;
  }
  VAzazuzoView& frontView() { return *container().aboveWindow()->meBrwView; }

  // Opens a window from the page in front; the time until its page heard
  // onStateChange(0), or a negative value when it never did.
  double open(const std::string& name) {
    const int before = fronts_;
    awaited_ = name;
    const auto start = Clock::now();
    frontView().evaluateScript("zodWindow.open('" + name + "', '0', 'page.html?" + name +
                               "', '0');");
    // The engine's side: the command arrived and the window was made, then
    // its page finished loading and the window came to the front.
    std::optional<Clock::time_point> made;
    std::optional<Clock::time_point> shown;
    auto look = [&] {
      VAzazuzoWindow* window = container().brwWndForKey(name);
      if (!made && window != nullptr) {
        made = Clock::now();
      }
      if (!shown && window != nullptr && container().aboveWindow() == window) {
        shown = Clock::now();
      }
      return fronts_ > before;
    };
    if (e2e::runUntil(look, std::chrono::seconds(30))) {
      madeMs.push_back(made ? ms(*made - start) : -1);
      shownMs.push_back(shown ? ms(*shown - start) : -1);
    } else {
      VAzazuzoWindow* window = container().brwWndForKey(name);
      std::fprintf(stderr,
                   "open of %s not answered: window %s, on screen %d, in front %d, engine "
                   "opening %d, page %s\n",
                   name.c_str(), window != nullptr ? "made" : "missing",
                   window != nullptr && window->superview() != nullptr,
                   window != nullptr && container().aboveWindow() == window,
                   ctrler_->meBrw().hasFlag(kBrwFlagOpeningWindow),
                   window != nullptr ? window->meBrwView->curUrl().c_str() : "-");
      return -1;
    }
    return ms(lastFront_ - start);
  }

  void close(const std::string& name) {
    VAzazuzoWindow* window = container().brwWndForKey(name);
    if (window == nullptr) {
      return;
    }
    window->meBrwView->evaluateScript("zodWindow.close('0', '');");
    e2e::runUntil([&] { return container().brwWndForKey(name) == nullptr; });
  }

  std::string pageUrl;
  // For each answered open: when the window was made, and when it came to
  // the front, in milliseconds after the page's call.
  std::vector<double> madeMs;
  std::vector<double> shownMs;

 private:
  testing::TempDir folder_;
  PluginRegistry registry_;
  CBrowserWindow decider_;
  std::string quorelJs_;
  BrowserServices services_;
  WWidgetMgr mgr_;
  std::unique_ptr<VAzazuzoController> ctrler_;
  int fronts_ = 0;
  std::string awaited_;
  Clock::time_point lastFront_;
};

// Where the bare views are shown: a window of their own, beside the
// engine's, as big as it, each view as big as the engine's pages. A page on screen is painted and
// composited, which a view outside any window skips.
GtkFixed* bareStage() {
  static GtkFixed* stage = [] {
    GtkWidget* window = gtk_window_new();
    const platform::DeviceProfile& screen = e2e::gtkPlatform().deviceProfile();
    gtk_window_set_default_size(GTK_WINDOW(window), screen.screenWidth, screen.screenHeight);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    gtk_window_present(GTK_WINDOW(window));
    // Under X without a window manager every window opens at the top left,
    // where this one would cover the engine's, and a covered window is not
    // drawn.
    e2e::moveWindow(GTK_WINDOW(window), 640, 0);
    e2e::runUntil([] { return false; }, std::chrono::milliseconds(100));
    return GTK_FIXED(fixed);
  }();
  return stage;
}

void showBare(WebKitWebView* view) {
  const platform::DeviceProfile& screen = e2e::gtkPlatform().deviceProfile();
  gtk_widget_set_size_request(GTK_WIDGET(view), screen.screenWidth, screen.screenHeight);
  gtk_fixed_put(bareStage(), GTK_WIDGET(view), 0, 0);
}

void dropBare(WebKitWebView* view) {
  gtk_fixed_remove(bareStage(), GTK_WIDGET(view));
  g_object_unref(view);
}

// The bare views draw as the engine's do: in software (there is no GPU
// under Xvfb, and the engine's views never composite on one).
WebKitSettings* bareSettings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* made = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(made,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return made;
  }();
  return settings;
}

// A bare web view made, shown and loaded with the page; the time until its
// load finished. Related to `related` when given, it shares that view's web
// process, as the engine's views share theirs; otherwise it starts its own.
// The view is kept in `keep` when given.
enum class ScriptWorld { PageOnly, OwnWorld };

double bareLoad(const std::string& url, WebKitWebView* related, std::vector<WebKitWebView*>* keep,
                ScriptWorld world = ScriptWorld::PageOnly) {
  bool finished = false;
  const auto start = Clock::now();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (world == ScriptWorld::OwnWorld) {
    // As the engine's bridge does: a script and a message handler in a
    // world of their own, which gives each page a second global object.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        "window.benchWorld = true;", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "benchWorld", nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(content, "bench", "benchWorld");
  }
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      related != nullptr
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", bareSettings(), "related-view", related,
                         "user-content-manager", content, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", bareSettings(), "user-content-manager",
                         content, nullptr));
  g_object_unref(content);
  g_object_ref_sink(view);
  const gulong handler = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) {
          *static_cast<bool*>(data) = true;
        }
      }),
      &finished);
  webkit_web_view_load_uri(view, url.c_str());
  const bool done = e2e::runUntil([&] { return finished; }, std::chrono::seconds(30));
  // Shown once its page has loaded, as the engine shows a window: a web view
  // mapped while its page still loads makes its first frame wait for the
  // web process, up to half a second, in this process.
  showBare(view);
  const double took = ms(Clock::now() - start);
  g_signal_handler_disconnect(view, handler);
  if (keep != nullptr) {
    keep->push_back(view);
  } else {
    dropBare(view);
  }
  return done ? took : -1;
}

}  // namespace
}  // namespace corvane

int main() {
  using namespace corvane;
  Engine engine;
  // The first bare view: the web process the related bare views share.
  std::vector<WebKitWebView*> kept;
  bareLoad(engine.pageUrl, nullptr, &kept);
  WebKitWebView* base = kept.front();

  // (1) Open time, alternating engine and bare views in the same run. The
  // engine's closed window leaves its view in the reuse pool, which the
  // next open takes.
  std::vector<double> engineMs;
  std::vector<double> relatedMs;
  std::vector<double> ownProcessMs;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = std::string("t").append(std::to_string(round));
    engineMs.push_back(engine.open(name));
    engine.close(name);
    relatedMs.push_back(bareLoad(engine.pageUrl, base, nullptr));
  }
  // Apart from the rounds above: a view with a process of its own leaves a
  // process ending behind it, which may hold up the next bare load.
  for (int round = 0; round < kRounds; ++round) {
    ownProcessMs.push_back(bareLoad(engine.pageUrl, nullptr, nullptr));
  }

  // (2) Memory per open window against a bare extra web view. These opens
  // empty the pool after the first and follow each other at once, so each
  // takes a new view (the spare the pool makes after a take, when it is
  // ready, else one made then); each is timed against a bare view made
  // while as many bare views stay open.
  const TreeMemory beforeWindowsMemory = settledMemory();
  const long beforeWindows = beforeWindowsMemory.totalKb;
  std::vector<double> freshMs;
  for (int i = 0; i < kOpenWindows; ++i) {
    const double took = engine.open(std::string("m").append(std::to_string(i)));
    if (i > 0) {
      freshMs.push_back(took);
    }
  }
  const TreeMemory afterWindowsMemory = settledMemory();
  const long afterWindows = afterWindowsMemory.totalKb;
  std::vector<double> stackedBareMs;
  for (int i = 0; i < kOpenWindows; ++i) {
    const double took = bareLoad(engine.pageUrl, base, &kept);
    if (i > 0) {
      stackedBareMs.push_back(took);
    }
  }
  const TreeMemory afterBareMemory = settledMemory();
  const long afterBare = afterBareMemory.totalKb;
  // Where the engine's pages differ from bare ones: the bridge's script
  // world. Bare views with a world of their own show what it costs.
  for (int i = 0; i < kOpenWindows; ++i) {
    bareLoad(engine.pageUrl, base, &kept, ScriptWorld::OwnWorld);
  }
  const TreeMemory afterWorldsMemory = settledMemory();

  // The opens of (1) come first in these lists.
  const auto firstRounds = [](const std::vector<double>& all) {
    return std::vector<double>(all.begin(), all.begin() + std::min<size_t>(all.size(), kRounds));
  };
  const std::vector<double> madeFirst = firstRounds(engine.madeMs);
  const std::vector<double> shownFirst = firstRounds(engine.shownMs);
  const double bareOpen = median(relatedMs);
  const double engineOpen = median(engineMs);
  const double freshOpen = median(freshMs);
  const double stackedBare = median(stackedBareMs);
  std::printf("open -> onStateChange(0), medians of %d:\n", kRounds);
  std::printf("  engine, view from the reuse pool  %7.1f ms  ratio %.2f (goal <= 1.20)\n",
              engineOpen, bareOpen > 0 ? engineOpen / bareOpen : 0.0);
  std::printf("    of which: window made %.1f ms, page loaded and window in front %.1f ms\n",
              median(madeFirst), median(shownFirst));
  std::printf(
      "  engine, pool emptied, windows kept open %7.1f ms  ratio %.2f (goal <= 1.50) against a "
      "bare web view made while as many stay open, %.1f ms\n",
      freshOpen, stackedBare > 0 ? freshOpen / stackedBare : 0.0, stackedBare);
  std::printf("  bare web view, shared process     %7.1f ms  (the reference)\n", bareOpen);
  std::printf("  bare web view, its own process    %7.1f ms\n", median(ownProcessMs));
  const auto rounds = [](const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
      text.append(" ").append(std::to_string(static_cast<int>(value)));
    }
    return text;
  };
  std::printf("  rounds (ms): engine%s; bare%s\n", rounds(engineMs).c_str(),
              rounds(relatedMs).c_str());
  const double perWindow = static_cast<double>(afterWindows - beforeWindows) / kOpenWindows;
  const double perBare = static_cast<double>(afterBare - afterWindows) / kOpenWindows;
  std::printf(
      "memory per open window: engine %.0f KiB, bare web view (shared process) %.0f KiB, "
      "ratio %.2f (goal <= 1.20), %d of each\n",
      perWindow, perBare, perBare > 0 ? perWindow / perBare : 0.0, kOpenWindows);
  std::printf("  before the windows: %s\n", describe(beforeWindowsMemory).c_str());
  std::printf("  with the windows:   %s\n", describe(afterWindowsMemory).c_str());
  std::printf("  with the bare views: %s\n", describe(afterBareMemory).c_str());
  const double perWorld = static_cast<double>(afterWorldsMemory.totalKb - afterBare) / kOpenWindows;
  std::printf(
      "  bare web view with a script world of its own, as the bridge has: %.0f KiB, "
      "ratio %.2f\n",
      perWorld, perWorld > 0 ? perWindow / perWorld : 0.0);
  std::printf("  with those too:     %s\n", describe(afterWorldsMemory).c_str());
  for (WebKitWebView* view : kept) {
    dropBare(view);
  }
  for (int i = kOpenWindows - 1; i >= 0; --i) {
    engine.close(std::string("m").append(std::to_string(i)));
  }

  // (3) One window opened and closed again and again. The loop goes on
  // past the 200 rounds of the goal: whether memory still grows between
  // later checkpoints tells a leak from caches that fill up and stop.
  const long loopStart = settledRssKb();
  TreeMemory at50Memory;
  TreeMemory at200Memory;
  std::vector<std::pair<int, long>> later;
  int failures = 0;
  for (int i = 1; i <= kLoopLong; ++i) {
    if (engine.open("loop") < 0) {
      ++failures;
      std::fprintf(stderr, "(open %d of the loop)\n", i);
    }
    engine.close("loop");
    if (i == 50) {
      at50Memory = settledMemory();
    } else if (i == kLoop) {
      at200Memory = settledMemory();
    } else if (i > kLoop && i % kLoop == 0) {
      later.emplace_back(i, settledMemory().totalKb);
    }
  }
  const long at50 = at50Memory.totalKb;
  const long at200 = at200Memory.totalKb;
  std::printf(
      "open/close x%d: %ld KiB before, %ld KiB after 50, %ld KiB after %d "
      "(growth after the first 50: %ld KiB; goal: flat after warm-up), %d opens not answered\n",
      kLoop, loopStart, at50, at200, kLoop, at200 - at50, failures);
  std::printf("  after 50:  %s\n", describe(at50Memory).c_str());
  std::printf("  after %d: %s\n", kLoop, describe(at200Memory).c_str());
  long previous = at200;
  for (const auto& [done, kb] : later) {
    std::printf("  after %d: %ld KiB (%+ld KiB over the last %d rounds)\n", done, kb, kb - previous,
                kLoop);
    previous = kb;
  }
  return 0;
}
