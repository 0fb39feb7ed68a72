/*
 * Keeps the recommended apps in one SQLite table and each user's apps in a table of their own. A
 * user's row starts as not installed in storeUserApp(), is marked by recordInstall(), and is
 * hidden by keepRemovalReport() until a delivered removal deletes it. The same row carries the
 * tags and times of reports still to be sent. Statements come from prepare(), which gives null
 * when the database is closed or the table does not exist yet, and callers turn that into false,
 * nullopt or an empty list. App ids given as text pass isDecimalAppId() before std::stoll, which
 * throws on text that is not a number.
 */
#include "appcenter/AppCenterStore.h"

#include "appcenter/WidgetInstall.h"

namespace corvane {

namespace {

// Created on the first storeRecommended(). Until then the select in recommendedApps() cannot be
// prepared and the list is empty.
constexpr const char* kRecommendedTable =
    "CREATE TABLE IF NOT EXISTS POPAPPTABLE (appid INTEGER PRIMARY KEY, appname text, size text, "
    "downloadurl text, iconpath text, softid text, createmode text)";

// Makes a name usable as an SQL identifier, which cannot be bound as a parameter. Inner quotes are
// doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"')
      out += '"';
  }
  return out + "\"";
}

// Parameter indexes start at 1, while the columns in columnText() start at 0. SQLITE_TRANSIENT
// makes SQLite copy the text, so the string may go away before the statement runs.
void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// SQLite returns a null pointer for a NULL column, which must not reach the std::string
// constructor; it reads as empty text.
std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// For statements that return no rows. An UPDATE or DELETE that matches nothing also ends with
// SQLITE_DONE, so true means that it ran, not that a row changed.
bool done(sqlite3_stmt* statement) {
  return statement != nullptr && sqlite3_step(statement) == SQLITE_DONE;
}

}  // namespace

// User id 42 gives "AC42" with the quotes included, ready to be joined into SQL text.
std::string userAppsTable(const std::string& userId) {
  return quoted("AC" + userId);
}

AppCenterStore::AppCenterStore(const std::filesystem::path& file) {
  sqlite3* database = nullptr;
  if (sqlite3_open(file.c_str(), &database) != SQLITE_OK) {
    // sqlite3_open() usually hands out a handle even when it fails, and that handle has to be
    // closed. database_ stays null, which makes exec() and prepare() fail from then on.
    sqlite3_close(database);
    return;
  }
  database_.reset(database);
  // Waits up to two seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(database, 2000);
}

bool AppCenterStore::exec(const std::string& sql) {
  return database_ &&
         sqlite3_exec(database_.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteStatementPtr AppCenterStore::prepare(const std::string& sql) {
  if (!database_)
    return nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    // Finalizing a null statement does nothing, so this needs no check of its own.
    sqlite3_finalize(statement);
    return nullptr;
  }
  return SqliteStatementPtr(statement);
}

std::vector<AppItem> AppCenterStore::recommendedApps() {
  std::vector<AppItem> items;
  // appid is an INTEGER PRIMARY KEY and therefore the rowid itself, so the list comes in order of
  // app id and not in the order in which apps were stored.
  auto select = prepare(
      "SELECT appid, appname, size, downloadurl, iconpath, softid, createmode FROM POPAPPTABLE "
      "ORDER BY rowid");
  while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
    AppItem item;
    item.appId = std::to_string(sqlite3_column_int64(select.get(), 0));
    item.appName = columnText(select.get(), 1);
    item.appSize = columnText(select.get(), 2);
    item.downloadUrl = columnText(select.get(), 3);
    // The column holds the icon path that storeRecommended() was given, so an item read back can
    // differ here from the one the server sent.
    item.appIconUrl = columnText(select.get(), 4);
    item.softwareId = columnText(select.get(), 5);
    item.appMode = columnText(select.get(), 6);
    items.push_back(std::move(item));
  }
  return items;
}

bool AppCenterStore::storeRecommended(const AppItem& item, const std::string& iconPath) {
  if (!isDecimalAppId(item.appId) || !exec(kRecommendedTable))
    return false;
  // The numbered parameters serve both the insert and the update, so each value is bound once. A
  // second store of the same app id overwrites the other six columns.
  auto write = prepare(
      "INSERT INTO POPAPPTABLE (appid, appname, size, downloadurl, iconpath, softid, createmode) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(appid) DO UPDATE SET appname = ?2, size = "
      "?3, downloadurl = ?4, iconpath = ?5, softid = ?6, createmode = ?7");
  if (!write)
    return false;
  sqlite3_bind_int64(write.get(), 1, std::stoll(item.appId));
  bindText(write.get(), 2, item.appName);
  bindText(write.get(), 3, item.appSize);
  bindText(write.get(), 4, item.downloadUrl);
  bindText(write.get(), 5, iconPath);
  bindText(write.get(), 6, item.softwareId);
  bindText(write.get(), 7, item.appMode);
  return done(write.get());
}

// Does nothing when the table exists, even if its columns differ. A column added here does not
// appear in tables that are already on disk.
bool AppCenterStore::ensureUserTable(const std::string& userId) {
  return exec("CREATE TABLE IF NOT EXISTS " + userAppsTable(userId) +
              " (appid INTEGER PRIMARY KEY, appname text, iconpath text, mode text, softid text, "
              "size text, downloadurl text, downloadtag integer, installedtag integer, "
              "installreporttag integer, installtime text, uninstallrpttag integer, "
              "uninstalltime text)");
}

bool AppCenterStore::storeUserApp(const std::string& userId, const AppItem& item,
                                  const std::string& iconPath) {
  if (!isDecimalAppId(item.appId) || !ensureUserTable(userId))
    return false;
  // A new row gets zero tags and empty times. An existing row keeps its tags and times, because
  // the update names only the descriptive columns: an app with installedtag 1 is still installed
  // after the server's list is stored again.
  auto write = prepare("INSERT INTO " + userAppsTable(userId) +
                       " (appid, appname, iconpath, mode, softid, size, downloadurl, downloadtag, "
                       "installedtag, installreporttag, installtime, uninstallrpttag, "
                       "uninstalltime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0, 0, '', 0, '') "
                       "ON CONFLICT(appid) DO UPDATE SET appname = ?2, iconpath = ?3, mode = ?4, "
                       "softid = ?5, size = ?6, downloadurl = ?7");
  if (!write)
    return false;
  sqlite3_bind_int64(write.get(), 1, std::stoll(item.appId));
  bindText(write.get(), 2, item.appName);
  bindText(write.get(), 3, iconPath);
  bindText(write.get(), 4, item.appMode);
  bindText(write.get(), 5, item.softwareId);
  bindText(write.get(), 6, item.appSize);
  bindText(write.get(), 7, item.downloadUrl);
  return done(write.get());
}

// A bad id, a missing table and a missing row all read as not installed.
bool AppCenterStore::isInstalled(const std::string& userId, const std::string& appId) {
  if (!isDecimalAppId(appId))
    return false;
  auto select = prepare("SELECT installedtag FROM " + userAppsTable(userId) + " WHERE appid = ?");
  if (!select)
    return false;
  sqlite3_bind_int64(select.get(), 1, std::stoll(appId));
  return sqlite3_step(select.get()) == SQLITE_ROW && sqlite3_column_int(select.get(), 0) == 1;
}

// An empty string means that the row exists without a software id; nullopt means that there is no
// row or that it could not be read.
std::optional<std::string> AppCenterStore::softwareId(const std::string& userId,
                                                      const std::string& appId) {
  if (!isDecimalAppId(appId))
    return std::nullopt;
  auto select = prepare("SELECT softid FROM " + userAppsTable(userId) + " WHERE appid = ?");
  if (!select)
    return std::nullopt;
  sqlite3_bind_int64(select.get(), 1, std::stoll(appId));
  if (sqlite3_step(select.get()) != SQLITE_ROW)
    return std::nullopt;
  return columnText(select.get(), 0);
}

std::vector<AppItem> AppCenterStore::installedApps(const std::string& userId) {
  std::vector<AppItem> items;
  // keepRemovalReport() sets uninstallrpttag and clears installedtag together, so an app waiting
  // for its removal report fails both conditions.
  auto select = prepare("SELECT appid, appname, iconpath, mode, softid, size, downloadurl FROM " +
                        userAppsTable(userId) +
                        " WHERE installedtag = 1 AND uninstallrpttag = 0 ORDER BY rowid");
  while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
    AppItem item;
    item.appId = std::to_string(sqlite3_column_int64(select.get(), 0));
    item.appName = columnText(select.get(), 1);
    item.appIconUrl = columnText(select.get(), 2);
    item.appMode = columnText(select.get(), 3);
    item.softwareId = columnText(select.get(), 4);
    item.appSize = columnText(select.get(), 5);
    item.downloadUrl = columnText(select.get(), 6);
    item.downloadTag = DownloadTag::Installed;
    items.push_back(std::move(item));
  }
  return items;
}

bool AppCenterStore::recordInstall(const std::string& userId, const AppItem& item) {
  if (!isDecimalAppId(item.appId) || !ensureUserTable(userId))
    return false;
  // On an existing row only the tags change; the bound name, icon, address and the rest are used
  // just for a new row. Clearing uninstallrpttag cancels a removal still waiting to be reported,
  // so that an app installed again shows in installedApps(). The old times stay, but keptReports()
  // selects by tag and ignores them while the tag is 0.
  auto write = prepare("INSERT INTO " + userAppsTable(userId) +
                       " (appid, appname, iconpath, mode, softid, size, downloadurl, downloadtag, "
                       "installedtag, installreporttag, installtime, uninstallrpttag, "
                       "uninstalltime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 1, 0, '', 0, '') "
                       "ON CONFLICT(appid) DO UPDATE SET downloadtag = 1, installedtag = 1, "
                       "installreporttag = 0, uninstallrpttag = 0");
  if (!write)
    return false;
  sqlite3_bind_int64(write.get(), 1, std::stoll(item.appId));
  bindText(write.get(), 2, item.appName);
  bindText(write.get(), 3, item.appIconUrl);
  bindText(write.get(), 4, item.appMode);
  bindText(write.get(), 5, item.softwareId);
  bindText(write.get(), 6, item.appSize);
  bindText(write.get(), 7, item.downloadUrl);
  return done(write.get());
}

// `assignments` becomes part of the SQL text, so pass only fixed text from this class, never
// outside data. It may use ?1 for the time; ?2 is taken by the app id. The result is true even
// when the app has no row.
bool AppCenterStore::markRow(const std::string& userId, const std::string& appId,
                             const std::string& time, const char* assignments) {
  if (!isDecimalAppId(appId))
    return false;
  auto write =
      prepare("UPDATE " + userAppsTable(userId) + " SET " + assignments + " WHERE appid = ?2");
  if (!write)
    return false;
  bindText(write.get(), 1, time);
  sqlite3_bind_int64(write.get(), 2, std::stoll(appId));
  return done(write.get());
}

bool AppCenterStore::keepInstallReport(const std::string& userId, const std::string& appId,
                                       const std::string& time) {
  return markRow(userId, appId, time, "installreporttag = 1, installtime = ?1");
}

bool AppCenterStore::keepRemovalReport(const std::string& userId, const std::string& appId,
                                       const std::string& time) {
  // Clearing installedtag makes the app count as removed at once, while the row stays because the
  // later batch needs its software id.
  return markRow(userId, appId, time, "uninstallrpttag = 1, uninstalltime = ?1, installedtag = 0");
}

// Removes the row whatever its tags say, including an install report still kept on it.
bool AppCenterStore::deleteUserApp(const std::string& userId, const std::string& appId) {
  if (!isDecimalAppId(appId))
    return false;
  auto remove = prepare("DELETE FROM " + userAppsTable(userId) + " WHERE appid = ?");
  if (!remove)
    return false;
  sqlite3_bind_int64(remove.get(), 1, std::stoll(appId));
  return done(remove.get());
}

// `tag` and `timeColumn` are column names joined into the SQL, so they must be fixed text. The
// rows are copied out, which lets the caller hold them until the server answers and then name
// exactly those rows.
std::vector<AppCenterStore::KeptReport> AppCenterStore::keptReports(const std::string& userId,
                                                                    const char* tag,
                                                                    const char* timeColumn) {
  std::vector<KeptReport> rows;
  auto select = prepare(std::string("SELECT appid, softid, ") + timeColumn + " FROM " +
                        userAppsTable(userId) + " WHERE " + tag + " = 1 ORDER BY rowid");
  while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
    rows.push_back(KeptReport{sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1),
                              columnText(select.get(), 2)});
  }
  return rows;
}

std::vector<AppCenterStore::KeptReport> AppCenterStore::keptInstallReports(
    const std::string& userId) {
  return keptReports(userId, "installreporttag", "installtime");
}

std::vector<AppCenterStore::KeptReport> AppCenterStore::keptRemovalReports(
    const std::string& userId) {
  return keptReports(userId, "uninstallrpttag", "uninstalltime");
}

bool AppCenterStore::clearInstallReports(const std::string& userId,
                                         const std::vector<KeptReport>& sent) {
  bool all = true;
  for (const KeptReport& row : sent) {
    // Only the report that was sent: a newer install report of the same
    // app (another time) stays kept.
    auto write = prepare("UPDATE " + userAppsTable(userId) +
                         " SET installreporttag = 0 WHERE appid = ? AND installtime = ?");
    // Rows handled before this point stay cleared, since the loop is not wrapped in a transaction.
    if (!write)
      return false;
    sqlite3_bind_int64(write.get(), 1, row.appId);
    bindText(write.get(), 2, row.time);
    // done() stands first so that it runs even when `all` is already false; with the operands
    // swapped, one failure would skip the remaining rows.
    all = done(write.get()) && all;
  }
  return all;
}

bool AppCenterStore::deleteRemovedApps(const std::string& userId,
                                       const std::vector<KeptReport>& sent) {
  bool all = true;
  for (const KeptReport& row : sent) {
    // Both conditions are needed. recordInstall() resets the tag but leaves uninstalltime, so an
    // app removed at 1000 and installed again while the batch was under way still has time 1000,
    // and only the tag keeps its row from being deleted. The time protects a newer removal, say at
    // 2000, from the answer to the older one.
    auto remove = prepare("DELETE FROM " + userAppsTable(userId) +
                          " WHERE appid = ? AND uninstallrpttag = 1 AND uninstalltime = ?");
    if (!remove)
      return false;
    sqlite3_bind_int64(remove.get(), 1, row.appId);
    bindText(remove.get(), 2, row.time);
    all = done(remove.get()) && all;
  }
  return all;
}

}  // namespace corvane
