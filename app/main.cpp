// The engine program: a widget in a window.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/ApplicationId.h"
#include "app/CommandLine.h"
#include "app/EngineSetup.h"
#include "app/HomeFolders.h"
#include "app/HomeLock.h"
#include "app/program/EngineRun.h"
#include "app/program/ProgramPlaces.h"
#include "app/program/VirtualDisplay.h"
#include "base/AtomicFile.h"
#include "platform/gtk/GtkApplicationShell.h"

namespace fs = std::filesystem;
using namespace corvane;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseCommandLine(args);
  if (auto* error = std::get_if<CommandLineError>(&parsed)) {
    std::cerr << "corvane: " << error->message << "\n" << commandLineUsage();
    return 2;
  }
  RunOptions options = std::get<RunOptions>(parsed);
  // Read with the bundle's information: the registration server, which also
  // serves the advertisements, and the app center of this run (also after a
  // rerun under a virtual display).
  if (options.platformServer) {
    ::setenv("CORVANE_REGISTRATION_URL", options.platformServer->c_str(), 1);
    ::setenv("CORVANE_APP_CENTER_URL", options.platformServer->c_str(), 1);
    ::setenv("CORVANE_AD_SERVER_URL", options.platformServer->c_str(), 1);
  }
  const bool messageOnly = options.isMessageOnly();
  // A widget's tests start from nothing: a home of their own, made once the
  // program runs on its display and removed afterwards, unless one is named.
  const bool needsTestHome = options.testWidget && !options.homeDir;
  const fs::path builtBundle = program::builtBundle(argv[0]);
  const auto optionsAreUsable = [&options, &builtBundle] {
    auto folders = checkRunOptions(options, builtBundle);
    if (auto* error = std::get_if<SetupError>(&folders)) {
      std::cerr << "corvane: " << error->message << "\n";
      return false;
    }
    return true;
  };
  if (!messageOnly && !needsTestHome && !optionsAreUsable()) {
    return 1;
  }
  if (options.headless && !program::haveDisplay() && !program::underVirtualDisplay()) {
    return program::rerunUnderVirtualDisplay(argc, argv);
  }
  std::optional<fs::path> testHome;
  if (needsTestHome) {
    testHome = program::temporaryTestHome();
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
      (program::underVirtualDisplay() || !program::haveDisplay()) &&
      !program::offerRemoteInspector()) {
    return 1;
  }

  // A message finds its engine by the home folder, which the widget's app id
  // names unless --home does.
  const auto folders = runFolders(options, builtBundle);
  if (const auto* error = std::get_if<SetupError>(&folders)) {
    std::cerr << "corvane: " << error->message << "\n";
    return 1;
  }
  const fs::path home = std::get<RunFolders>(folders).home;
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
  const fs::path widgetFolder =
      options.widgetDir ? fs::path(*options.widgetDir) : program::builtBundle(argv[0]) / "widget";
  std::string applicationId = applicationIdForRun(widgetFolder, home);
  if (messageOnly) {
    applicationId = rememberedApplicationId(home).value_or(applicationId);
  } else {
    rememberApplicationId(home, applicationId);
  }
  platform::gtk::GtkApplicationShell shell(applicationId);
  program::EngineRun engine(shell);
  int status = shell.run(argc, argv, [&](const std::vector<std::string>& received, bool remote) {
    if (remote) {
      auto remoteOptions = parseCommandLine(received);
      auto* remoteRun = std::get_if<RunOptions>(&remoteOptions);
      return remoteRun != nullptr ? engine.handleRemote(*remoteRun) : 2;
    }
    if (messageOnly) {
      std::cerr << "corvane: no engine is running for " << home.string() << "\n";
      shell.quit(1);
      return 1;
    }
    // Only the engine that runs prepares its folders: a later invocation for
    // the same home only hands its message over.
    auto prepared = prepareEngine(options, builtBundle);
    if (auto* error = std::get_if<SetupError>(&prepared)) {
      std::cerr << "corvane: " << error->message << "\n";
      shell.quit(1);
      return 1;
    }
    return engine.start(options, std::get<EngineSetup>(prepared));
  });
  shell.detach();
  engine.end();
  if (testHome) {
    homeLock.reset();
    std::error_code ignored;
    fs::remove_all(*testHome, ignored);
  }
  return status != 0 ? status : engine.exitStatus();
}
