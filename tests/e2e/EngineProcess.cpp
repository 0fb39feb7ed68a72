/*
 * Runs the engine as a child process through GIO and gathers its exit status and output.
 * startEngine spawns it with both output streams piped, and waitForEngine consumes the process and
 * turns it into an EngineRun; runEngine chains the two. The wait iterates the default main
 * context, so a server that a test runs on that context keeps answering the engine meanwhile.
 */
#include "EngineProcess.h"

namespace corvane::e2e {

// Starts the engine with `args`; null (with the reason in `failure`) when it
// cannot be started.
GSubprocess* startEngine(const std::vector<std::string>& args, SessionBus bus, std::string& failure,
                         const Environment& environment) {
  // The array borrows its strings from `args` and must end in a null pointer for spawnv.
  std::vector<const char*> argv{CORVANE_ENGINE_BINARY};
  for (const auto& a : args) {
    argv.push_back(a.c_str());
  }
  argv.push_back(nullptr);

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_setenv(launcher, "CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE, TRUE);
  if (bus == SessionBus::None) {
    g_subprocess_launcher_unsetenv(launcher, "DBUS_SESSION_BUS_ADDRESS");
  }
  // Set last, so a pair given by the test overrides the bundle and bus settings above; of two
  // pairs with the same name the later wins.
  for (const auto& [name, value] : environment) {
    g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
  }
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (!process) {
    failure = std::string("could not start the engine: ") + error->message;
    g_error_free(error);
  }
  return process;
}

// Waits for a started engine (taking over `process`), killing it after
// `limitSeconds`.
EngineRun waitForEngine(GSubprocess* process, int limitSeconds) {
  EngineRun run;
  struct Outcome {
    bool done = false;
    char* out = nullptr;
    char* err = nullptr;
  } outcome;
  // Both pipes are drained together, so the engine cannot block on a full one. The callback writes
  // to `outcome` on this stack frame, so the function must not return before `done` is set.
  g_subprocess_communicate_utf8_async(
      process, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* o = static_cast<Outcome*>(data);
        g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &o->out, &o->err,
                                             nullptr);
        o->done = true;
      },
      &outcome);
  GMainContext* context = g_main_context_default();
  // Monotonic time is in microseconds: a limit of 120 seconds adds 120,000,000.
  const gint64 deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(1000000) * limitSeconds;
  bool killed = false;
  while (!outcome.done) {
    if (!killed && g_get_monotonic_time() > deadline) {
      // Closing the pipes needs the process gone; what it wrote is kept.
      g_subprocess_force_exit(process);
      killed = true;
    }
    // The iteration below blocks until some source is ready. This 100 ms timer wakes it, so the
    // deadline is checked even while the engine is silent.
    GSource* tick = g_timeout_source_new(100);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  // The pipes can close before the process has been reaped, and its status may be asked for only
  // after this wait.
  g_subprocess_wait(process, nullptr, nullptr);
  run.finished = !killed;
  // A process ended by a signal has no exit status, so exitStatus stays -1.
  if (g_subprocess_get_if_exited(process)) {
    run.exitStatus = g_subprocess_get_exit_status(process);
  }
  // The pointers stay null when reading failed, for instance on output that is not valid UTF-8.
  run.out = outcome.out ? outcome.out : "";
  run.err = outcome.err ? outcome.err : "";
  g_free(outcome.out);
  g_free(outcome.err);
  g_object_unref(process);
  return run;
}

// Runs the engine with `args` and waits for it, killing it after `limit`.
EngineRun runEngine(const std::vector<std::string>& args, int limitSeconds, SessionBus bus,
                    const Environment& environment) {
  std::string failure;
  GSubprocess* process = startEngine(args, bus, failure, environment);
  if (!process) {
    // `finished` stays false and exitStatus -1, so a test's check of `finished` fails and describe
    // prints the reason as standard error.
    EngineRun run;
    run.err = failure;
    return run;
  }
  return waitForEngine(process, limitSeconds);
}

std::string describe(const EngineRun& run) {
  return "status " + std::to_string(run.exitStatus) + (run.finished ? "" : " (killed)") +
         "\n--- stdout ---\n" + run.out + "\n--- stderr ---\n" + run.err;
}

}  // namespace corvane::e2e
