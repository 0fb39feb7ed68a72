#pragma once

#include <optional>
#include <string>

#include "platform/DeviceProfile.h"
#include "widget/WWidget.h"

namespace corvane {

// How a local start page or icon is written in a record in use: as a
// "file://" URL (the device form) or as a plain path (the simulator form).
enum class LocalUrlForm { FileUrl, PlainPath };

// The folders relative record paths are anchored to.
struct WidgetFolders {
  std::string resourceFolder;   // the bundle; main widget paths are relative to it
  std::string documentsFolder;  // every other stored widget path is relative to it
  LocalUrlForm urlForm = LocalUrlForm::FileUrl;

  // The engine's own folders, and the form local addresses take on `device`.
  static WidgetFolders fromEngine(const platform::DeviceProfile& device);
};

// Turns the stored, relative paths of `widget` into the ones used at run
// time, anchored at `base`: `widgetPath` becomes a plain path, `indexUrl`
// (unless an "http://" address) and `iconPath` take the given form. Absent
// paths stay absent.
void anchorWidgetPaths(WWidget& widget, const std::string& base, LocalUrlForm form);

// The folder a stored record of this type is relative to, or absent for
// types whose paths are kept as they are.
std::optional<std::string> anchorFolderForType(const WidgetFolders& folders, int wgtType);

}  // namespace corvane
