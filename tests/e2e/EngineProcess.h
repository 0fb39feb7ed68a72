#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

// The engine program run as a separate process by the end-to-end tests, with
// its output kept. The program and its bundle are compiled in
// (CORVANE_ENGINE_BINARY, CORVANE_ENGINE_BUNDLE).
namespace corvane::e2e {

struct EngineRun {
  bool finished = false;  // false: it had to be killed
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Whether the engine sees the test's session bus, when there is one.
enum class SessionBus { Inherited, None };

// Variables set for the engine on top of the test's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the engine with `args`; null (with the reason in `failure`) when it
// cannot be started.
GSubprocess* startEngine(const std::vector<std::string>& args, SessionBus bus, std::string& failure,
                         const Environment& environment = {});

// Waits for a started engine (taking over `process`), killing it after
// `limitSeconds`.
EngineRun waitForEngine(GSubprocess* process, int limitSeconds = 120);

// Runs the engine with `args` and waits for it, killing it after `limit`.
EngineRun runEngine(const std::vector<std::string>& args, int limitSeconds = 120,
                    SessionBus bus = SessionBus::Inherited, const Environment& environment = {});

// The run's status and output, for failure messages.
std::string describe(const EngineRun& run);

}  // namespace corvane::e2e
