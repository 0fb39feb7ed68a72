/*
 * Keeps one GIO monitor per folder of a tree, because a directory monitor reports only on the
 * direct entries of its folder. The constructor walks the tree and fills a map keyed by path;
 * onEvent filters what the monitors report, walks a folder that turned up, and hands the path to
 * the callback. Events arrive through the main context, so a main loop has to run for them to be
 * delivered.
 */
#include "platform/gtk/GioFolderWatch.h"

#include <system_error>

namespace corvane::platform::gtk {

namespace fs = std::filesystem;

namespace {

bool isIgnored(const fs::path& file) {
  const std::string name = file.filename().string();
  // ".git" and "a.txt~" are ignored, "a.txt" is not. A path ending in a slash has an empty file
  // name and is ignored too.
  return name.empty() || name.front() == '.' || name.back() == '~';
}

}  // namespace

GioFolderWatch::GioFolderWatch(const fs::path& folder, std::function<void(const fs::path&)> changed)
    : changed_(std::move(changed)) {
  watchTree(folder);
}

GioFolderWatch::~GioFolderWatch() {
  for (auto& [path, monitor] : monitors_) {
    // The handler holds a plain pointer to this object, so it is disconnected before the monitor
    // is given up.
    g_signal_handlers_disconnect_by_data(monitor.get(), this);
    g_file_monitor_cancel(monitor.get());
  }
}

void GioFolderWatch::watchTree(const fs::path& folder) {
  // The iterator yields only what lies below the folder, so the folder itself is added first.
  watchFolder(folder);
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (isIgnored(it->path())) {
      if (it->is_directory(error)) {
        // Without this the walk would still descend into a hidden folder and watch what is inside.
        it.disable_recursion_pending();
      }
      continue;
    }
    if (it->is_directory(error)) {
      watchFolder(it->path());
    }
  }
}

void GioFolderWatch::watchFolder(const fs::path& folder) {
  // onEvent walks a folder again on later events; a second monitor on it would report each change
  // twice.
  if (monitors_.contains(folder.string())) {
    return;
  }
  GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  GError* error = nullptr;
  GObjectPtr<GFileMonitor> monitor(
      g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
  if (!monitor) {
    g_clear_error(&error);
    return;
  }
  g_signal_connect(monitor.get(), "changed", G_CALLBACK(&GioFolderWatch::onEvent), this);
  monitors_.emplace(folder.string(), std::move(monitor));
}

void GioFolderWatch::onEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                             gpointer self) {
  auto& watch = *static_cast<GioFolderWatch*>(self);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_RENAMED:
      break;
    default:
      // Plain "changed" events come in bursts while a file is written; the
      // hint that the writing is done follows them.
      return;
  }
  // On a rename `file` is the old name and `other` the new one, so the new name is reported.
  GFile* subject = (event == G_FILE_MONITOR_EVENT_RENAMED && other != nullptr) ? other : file;
  char* raw = g_file_get_path(subject);
  if (raw == nullptr) {
    return;
  }
  const fs::path path(raw);
  g_free(raw);
  if (isIgnored(path)) {
    return;
  }
  std::error_code error;
  if (fs::is_directory(path, error)) {
    watch.watchTree(path);
  }
  watch.changed_(path);
}

}  // namespace corvane::platform::gtk
