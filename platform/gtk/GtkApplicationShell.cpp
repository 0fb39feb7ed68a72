/*
 * Runs the process as a GtkApplication and translates window, signal and memory events into calls
 * on an ApplicationDelegate. run() installs the command-line and signal handlers and then stays in
 * the main loop; attach() connects a window and delegate, and detach() undoes that. Closing the
 * window, SIGINT, SIGTERM and the timer of terminateAfter() all lead to terminate(), which starts
 * a watchdog, tells the delegate and calls quit(). The callbacks share one heap-allocated State,
 * whose address stays the same for the shell's lifetime.
 */
#include "platform/gtk/GtkApplicationShell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/ApplicationDelegate.h"
#include "platform/gtk/ExitWatchdog.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkNativeWindow.h"

namespace corvane::platform::gtk {

// The data pointer of the callbacks. A null delegate means detached, and the lifecycle helpers
// then do nothing.
struct GtkApplicationShell::State {
  GtkApplicationShell* owner = nullptr;
  GObjectPtr<GtkApplication> app;
  CommandLineHandler handler;
  bool started = false;
  bool terminating = false;
  int exitStatus = 0;
  std::function<int()> cutShortStatus;
  guint terminateTimer = 0;

  ApplicationDelegate* delegate = nullptr;
  GtkWindow* window = nullptr;  // owned by GtkNativeWindow
  GdkSurface* surface = nullptr;
  bool active = false;
  bool background = false;
  // Instances with their handler ids, for disconnectAll(). No reference is taken here, so each
  // instance must still exist when its handler is disconnected.
  std::vector<std::pair<gpointer, gulong>> handlers;
  guint sigint = 0;
  guint sigterm = 0;
  GObjectPtr<GMemoryMonitor> memory;

  void connect(gpointer instance, const char* signal, GCallback callback) {
    handlers.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
  }
  void disconnectAll() {
    for (auto& [instance, id] : handlers) {
      g_signal_handler_disconnect(instance, id);
    }
    handlers.clear();
  }

  // Both hiding and minimising end up here. Comparing with the last reported value means that
  // hiding a window and then minimising it tells the delegate only once.
  void setBackground(bool inBackground) {
    if (delegate == nullptr || inBackground == background) {
      return;
    }
    background = inBackground;
    if (inBackground) {
      delegate->didEnterBackground();
    } else {
      delegate->willEnterForeground();
    }
  }

  void updateActive() {
    if (delegate == nullptr) {
      return;
    }
    bool nowActive = gtk_window_is_active(window);
    if (nowActive == active) {
      return;
    }
    active = nowActive;
    if (nowActive) {
      delegate->didBecomeActive();
    } else {
      delegate->willResignActive();
    }
  }

  // A window has a surface only once it is realized, so this runs from the "realize" signal or,
  // for a window already realized, straight from attach(). A surface already being watched is
  // skipped, which avoids connecting its handler twice.
  void watchSurface() {
    GdkSurface* current = gtk_native_get_surface(GTK_NATIVE(window));
    if (current == nullptr || current == surface) {
      return;
    }
    surface = current;
    connect(surface, "notify::state", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
              auto* self = static_cast<State*>(data);
              if (!GDK_IS_TOPLEVEL(self->surface)) {
                return;
              }
              auto state = gdk_toplevel_get_state(GDK_TOPLEVEL(self->surface));
              // The state is a set of bits; only the minimised one counts, so maximising or tiling
              // the window does not send it to the background.
              self->setBackground((state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0);
            }));
  }
};

GtkApplicationShell::GtkApplicationShell(const std::string& applicationId)
    : state_(std::make_unique<State>()) {
  state_->owner = this;
  // The window's class on X11 comes from the program's name: the desktop
  // matches it with the application's desktop entry.
  g_set_prgname(applicationId.c_str());
  state_->app = GObjectPtr<GtkApplication>(
      gtk_application_new(applicationId.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
}

GtkApplicationShell::~GtkApplicationShell() {
  // The handlers, the timer and the signal sources all carry a pointer to State, so they have to
  // be gone before state_ is freed.
  detach();
  if (state_->terminateTimer != 0) {
    g_source_remove(state_->terminateTimer);
  }
  if (state_->sigint != 0) {
    g_source_remove(state_->sigint);
  }
  if (state_->sigterm != 0) {
    g_source_remove(state_->sigterm);
  }
}

std::optional<std::string> GtkApplicationShell::sessionBusProblem() {
  // Without an address GLib falls back to starting a bus through the X
  // display, which fails with warnings where there is no display and, where
  // there is one, gives a bus of its own that no engine is on.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  const bool hasAddress = address != nullptr && *address != '\0';
  // The second way to find a bus: a socket named "bus" in the runtime directory. With the error
  // code passed in, a missing or unreadable path counts as no bus instead of throwing.
  const bool hasRuntimeBus = runtime != nullptr && *runtime != '\0' &&
                             std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
  if (!hasAddress && !hasRuntimeBus) {
    return std::string("DBUS_SESSION_BUS_ADDRESS is not set");
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string reason = error != nullptr ? error->message : "the session bus does not answer";
    g_clear_error(&error);
    return reason;
  }
  // Drops only this function's reference to the connection, which GLib shares within the process.
  g_object_unref(bus);
  return std::nullopt;
}

int GtkApplicationShell::run(int argc, char** argv, CommandLineHandler handler) {
  State* state = state_.get();
  state->handler = std::move(handler);
  g_signal_connect(
      state->app.get(), "command-line",
      G_CALLBACK(+[](GApplication* app, GApplicationCommandLine* line, gpointer data) -> int {
        auto* self = static_cast<State*>(data);
        int count = 0;
        gchar** raw = g_application_command_line_get_arguments(line, &count);
        std::vector<std::string> args;
        // Starts at 1 to leave out the program name: "engine --open x" gives the handler "--open"
        // and "x".
        for (int i = 1; i < count; ++i) {
          args.emplace_back(raw[i]);
        }
        g_strfreev(raw);
        // Read before started is set, so the engine's own command line is reported as not remote
        // and later ones as remote.
        const bool remote = self->started;
        if (!self->started) {
          self->started = true;
          // The engine runs until it is told to end, window or not.
          g_application_hold(app);
        }
        return self->handler ? self->handler(args, remote) : 0;
      }),
      state);

  // GLib calls this from the main loop and not in signal context, so terminate() may do ordinary
  // work. The source stays installed: a repeated signal is ignored by terminate() instead of
  // killing the process by default action.
  auto onSignal = +[](gpointer data) -> gboolean {
    static_cast<State*>(data)->owner->terminate();
    return G_SOURCE_CONTINUE;
  };
  // Above everything a page may have queued (thousands of transfers,
  // windows, evaluations): the signal is handled at the next turn of the
  // loop, not after the queue has drained.
  state->sigint = g_unix_signal_add_full(G_PRIORITY_HIGH, SIGINT, onSignal, state, nullptr);
  state->sigterm = g_unix_signal_add_full(G_PRIORITY_HIGH, SIGTERM, onSignal, state, nullptr);

  int status = g_application_run(G_APPLICATION(state->app.get()), argc, argv);
  // A failure reported by GLib wins; the status given to quit() counts only when the loop itself
  // returned 0.
  return status != 0 ? status : state->exitStatus;
}

void GtkApplicationShell::attach(ApplicationDelegate& delegate, GtkNativeWindow& window) {
  // Removes the handlers of an earlier attach(), so events are not delivered twice.
  detach();
  State* state = state_.get();
  state->delegate = &delegate;
  state->window = window.gtkWindow();
  gtk_application_add_window(state->app.get(), state->window);

  state->connect(state->window, "notify::is-active",
                 G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                   static_cast<State*>(data)->updateActive();
                 }));
  state->connect(state->window, "notify::visible",
                 G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                   auto* self = static_cast<State*>(data);
                   self->setBackground(!gtk_widget_get_visible(GTK_WIDGET(self->window)));
                 }));
  state->connect(state->window, "realize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                   static_cast<State*>(data)->watchSurface();
                 }));
  state->connect(state->window, "close-request",
                 G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                   static_cast<State*>(data)->owner->terminate();
                   // Stops GTK from destroying the window itself, since it is owned by
                   // GtkNativeWindow.
                   return TRUE;
                 }));
  if (gtk_widget_get_realized(GTK_WIDGET(state->window))) {
    state->watchSurface();
  }

  state->memory = GObjectPtr<GMemoryMonitor>(g_memory_monitor_dup_default());
  if (state->memory) {
    state->connect(state->memory.get(), "low-memory-warning",
                   G_CALLBACK(+[](GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer data) {
                     auto* self = static_cast<State*>(data);
                     if (self->delegate != nullptr) {
                       self->delegate->didReceiveMemoryWarning();
                     }
                   }));
  }
}

void GtkApplicationShell::detach() {
  state_->disconnectAll();
  state_->delegate = nullptr;
  state_->surface = nullptr;
  // Released after disconnectAll(), which still needs the monitor to disconnect its handler.
  state_->memory.reset();
}

// Works once; later calls return at the flag, so a second signal or a close request during
// tear-down does not tell the delegate again.
void GtkApplicationShell::terminate() {
  State* state = state_.get();
  if (state->terminating) {
    return;
  }
  state->terminating = true;
  if (state->terminateTimer != 0) {
    g_source_remove(state->terminateTimer);
    state->terminateTimer = 0;
  }
  // Started before the delegate is called, so that time spent in willTerminate() counts against
  // the limit. The status for a cut-short run is worked out now, not when the limit is reached.
  startExitWatchdog(kTerminationLimit,
                    state->cutShortStatus ? state->cutShortStatus() : state->exitStatus);
  if (state->delegate != nullptr) {
    state->delegate->willTerminate();
  }
  quit(state->exitStatus);
}

void GtkApplicationShell::setCutShortStatus(std::function<int()> status) {
  state_->cutShortStatus = std::move(status);
}

void GtkApplicationShell::terminateAfter(std::chrono::milliseconds delay,
                                         std::function<void()> before) {
  struct Pending {
    State* state;
    std::function<void()> before;
  };
  // A new request replaces the pending one. Removing the old source also frees its Pending, and
  // its `before` never runs.
  if (state_->terminateTimer != 0) {
    g_source_remove(state_->terminateTimer);
  }
  // High priority for the same reason as the signals: a flooded loop must
  // not hold the end of a timed run.
  state_->terminateTimer = g_timeout_add_full(
      G_PRIORITY_HIGH, static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)),
      +[](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        // Cleared first, because terminate() removes any timer still recorded and would otherwise
        // remove the one now running.
        pending->state->terminateTimer = 0;
        if (pending->before) {
          pending->before();
        }
        pending->state->owner->terminate();
        return G_SOURCE_REMOVE;
      },
      new Pending{state_.get(), std::move(before)},
      +[](gpointer data) { delete static_cast<Pending*>(data); });
}

void GtkApplicationShell::quit(int status) {
  state_->exitStatus = status;
  // Done before the loop ends, so changes to the window during closing no longer reach the
  // delegate.
  detach();
  // Balances the hold taken with the first command line. Before that there is no hold to release.
  if (state_->started) {
    g_application_release(G_APPLICATION(state_->app.get()));
  }
  g_application_quit(G_APPLICATION(state_->app.get()));
}

}  // namespace corvane::platform::gtk
