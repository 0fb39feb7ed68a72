#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/gtk/GObjectPtr.h"

namespace corvane::platform::gtk {

// Watches a folder and every folder below it with GIO file monitors and
// tells `changed` about each file that was written, created, deleted or
// moved (on the main context). Folders created later are watched as they
// appear. Hidden files and editors' backup files ("~") are left out: saving
// in an editor touches them too, and they are not part of the widget.
class GioFolderWatch {
 public:
  GioFolderWatch(const std::filesystem::path& folder,
                 std::function<void(const std::filesystem::path&)> changed);
  ~GioFolderWatch();
  GioFolderWatch(const GioFolderWatch&) = delete;
  GioFolderWatch& operator=(const GioFolderWatch&) = delete;

  // How many folders are watched.
  size_t folderCount() const { return monitors_.size(); }

 private:
  void watchTree(const std::filesystem::path& folder);
  void watchFolder(const std::filesystem::path& folder);
  static void onEvent(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                      gpointer self);

  std::function<void(const std::filesystem::path&)> changed_;
  std::map<std::string, GObjectPtr<GFileMonitor>> monitors_;
};

}  // namespace corvane::platform::gtk
