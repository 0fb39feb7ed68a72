// The registry classes anchored at the engine's own folders and logging to
// the engine log. Kept apart so that code built on explicit folders (and its
// tests) does not pull in the device queries.
#include "base/BUtility.h"
#include "widget/WidgetPaths.h"
#include "widget/WidgetSQL.h"

namespace corvane {

WidgetFolders WidgetFolders::fromEngine(const platform::DeviceProfile& device) {
  return WidgetFolders{
      .resourceFolder = BUtility::getResPath(""),
      .documentsFolder = BUtility::getDocumentsPath(""),
      .urlForm =
          BUtility::isSimulator(device.model) ? LocalUrlForm::PlainPath : LocalUrlForm::FileUrl,
  };
}

WidgetSQL WidgetSQL::forEngine(const platform::DeviceProfile& device) {
  return WidgetSQL(
      WidgetFolders::fromEngine(device),
      Logs{.engineLog = [](const std::string& line) { BUtility::writeLog(line); }, .debugLog = {}});
}

}  // namespace corvane
