/*
 * Turns the relative paths of a widget record into absolute ones, and names the base folder that
 * belongs to each kind of widget.
 */
#include "widget/WidgetPaths.h"

namespace corvane {

namespace {

std::string localReference(const std::string& base, const std::string& relative,
                           LocalUrlForm form) {
  const std::string path = base + "/" + relative;
  return form == LocalUrlForm::FileUrl ? "file://" + path : path;
}

}  // namespace

void anchorWidgetPaths(WWidget& widget, const std::string& base, LocalUrlForm form) {
  if (widget.widgetPath) {
    widget.widgetPath = base + "/" + *widget.widgetPath;
  }
  if (widget.indexUrl && !widget.indexUrl->starts_with("http://")) {
    widget.indexUrl = localReference(base, *widget.indexUrl, form);
  }
  if (widget.iconPath) {
    widget.iconPath = localReference(base, *widget.iconPath, form);
  }
}

std::optional<std::string> anchorFolderForType(const WidgetFolders& folders, int wgtType) {
  switch (wgtType) {
    case kWgtTypeMain:
      return folders.resourceFolder;
    case kWgtTypeAppCenter:
    case kWgtTypeSub:
    case kWgtTypeWidgetApp:
      return folders.documentsFolder;
    // An unknown kind gets no folder, so the caller must handle absence.
    default:
      return std::nullopt;
  }
}

}  // namespace corvane
