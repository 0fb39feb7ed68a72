#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "appcenter/AppItem.h"
#include "widget/SqliteHandles.h"

namespace corvane {

// The app-center database "AC_DataBase": the recommended apps
// ("POPAPPTABLE") and, per user, the user's apps ("AC" + user id) with the
// tags of install and removal reports the server has not taken yet. Every
// value is bound; table names are quoted identifiers. Failures are logged
// by the caller through the results (false, empty).
class AppCenterStore {
 public:
  // Opens or creates the database file; check isOpen().
  explicit AppCenterStore(const std::filesystem::path& file);
  bool isOpen() const { return database_ != nullptr; }
  sqlite3* handle() const { return database_.get(); }

  std::vector<AppItem> recommendedApps();
  bool storeRecommended(const AppItem& item, const std::string& iconPath);

  // Adds or updates a row of the user's list; a new row is not installed.
  bool storeUserApp(const std::string& userId, const AppItem& item, const std::string& iconPath);
  bool isInstalled(const std::string& userId, const std::string& appId);
  std::optional<std::string> softwareId(const std::string& userId, const std::string& appId);
  // Installed apps not waiting for a removal report.
  std::vector<AppItem> installedApps(const std::string& userId);
  // Marks the app installed, adding its row when it has none.
  bool recordInstall(const std::string& userId, const AppItem& item);
  bool keepInstallReport(const std::string& userId, const std::string& appId,
                         const std::string& time);
  bool keepRemovalReport(const std::string& userId, const std::string& appId,
                         const std::string& time);
  bool deleteUserApp(const std::string& userId, const std::string& appId);

  // A report kept on a row of the user's list.
  struct KeptReport {
    std::int64_t appId = 0;
    std::string softwareId;
    std::string time;
  };
  std::vector<KeptReport> keptInstallReports(const std::string& userId);
  std::vector<KeptReport> keptRemovalReports(const std::string& userId);
  // After a batch went through: exactly the rows it held.
  bool clearInstallReports(const std::string& userId, const std::vector<KeptReport>& sent);
  bool deleteRemovedApps(const std::string& userId, const std::vector<KeptReport>& sent);

 private:
  bool ensureUserTable(const std::string& userId);
  bool exec(const std::string& sql);
  // Sets `assignments` (with the time as ?1) on the app's row.
  bool markRow(const std::string& userId, const std::string& appId, const std::string& time,
               const char* assignments);
  SqliteStatementPtr prepare(const std::string& sql);
  std::vector<KeptReport> keptReports(const std::string& userId, const char* tag,
                                      const char* timeColumn);

  SqliteDatabasePtr database_;
};

// "AC" + user id as a quoted SQL identifier.
std::string userAppsTable(const std::string& userId);

}  // namespace corvane
