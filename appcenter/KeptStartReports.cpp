/*
 * Stores unsent start reports in one SQLite table per user, one row per app, and hands them out as
 * a batch. keep appends to an app's row, read collects the rows with their raw text, and
 * forgetSent uses that raw text to tell what was sent from what came later. The order is read,
 * send, then forgetSent with the same batch.
 */
#include "appcenter/KeptStartReports.h"

#include <optional>

#include "appcenter/ReportTexts.h"
#include "appcenter/WidgetInstall.h"
#include "widget/SqliteHandles.h"

namespace corvane {

namespace {

// Gives null when the SQL does not compile, which includes a table that does not exist yet.
SqliteStatementPtr prepare(sqlite3* database, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return SqliteStatementPtr(statement);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so a caller may pass a temporary, as keep does.
bool bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace

KeptStartReports::KeptStartReports(sqlite3* database, std::string userId)
    : database_(database), userId_(std::move(userId)) {}

// A quoted identifier: a user id holding '"' cannot end it early.
std::string KeptStartReports::table() const {
  // Each quote in the id is doubled: the id a"b gives the table name "RPa""b", quotes included.
  std::string quoted = "\"RP";
  for (char c : userId_) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + "\"";
}

bool KeptStartReports::ensureTable() {
  const std::string sql =
      "CREATE TABLE IF NOT EXISTS " + table() + " (appid INTEGER PRIMARY KEY, startrptjson text)";
  return sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool KeptStartReports::keep(const std::string& appId, const std::string& reportJson) {
  // The check comes first because it bounds the id to 18 digits, which std::stoll can take without
  // throwing.
  if (!isDecimalAppId(appId) || !ensureTable())
    return false;
  const std::int64_t id = std::stoll(appId);
  std::string kept;
  {
    // The inner block finalizes the SELECT before the same row is written.
    auto select = prepare(database_, "SELECT startrptjson FROM " + table() + " WHERE appid = ?");
    if (!select)
      return false;
    sqlite3_bind_int64(select.get(), 1, id);
    // A missing row or a NULL text leaves `kept` empty, and the new report then starts the text
    // without a separator.
    if (sqlite3_step(select.get()) == SQLITE_ROW) {
      if (const auto* text = sqlite3_column_text(select.get(), 0)) {
        kept = reinterpret_cast<const char*>(text);
      }
    }
  }
  // appid is the primary key, so REPLACE swaps the app's old row for the longer text instead of
  // adding a second one.
  auto write = prepare(
      database_, "INSERT OR REPLACE INTO " + table() + " (appid, startrptjson) VALUES (?, ?)");
  if (!write)
    return false;
  sqlite3_bind_int64(write.get(), 1, id);
  return bindText(write.get(), 2, appendKeptStartReport(kept, reportJson)) &&
         sqlite3_step(write.get()) == SQLITE_DONE;
}

KeptStartReports::Batch KeptStartReports::read() {
  Batch batch;
  auto select = prepare(database_, "SELECT appid, startrptjson FROM " + table());
  if (!select)
    return batch;  // no table: nothing kept
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    Batch::Row row;
    row.appId = sqlite3_column_int64(select.get(), 0);
    if (const auto* text = sqlite3_column_text(select.get(), 1)) {
      // The text stays escaped and joined as stored, since forgetSent compares it with the row.
      row.text = reinterpret_cast<const char*>(text);
    }
    for (std::string& report : keptStartReports(row.text))
      batch.reports.push_back(std::move(report));
    batch.rows.push_back(std::move(row));
  }
  return batch;
}

bool KeptStartReports::forgetSent(const Batch& batch) {
  bool allDone = true;
  // Say a row was read as A. If it is still A, the DELETE takes it; if keep has made it A&B, the
  // DELETE matches nothing and the UPDATE cuts the front, leaving B.
  for (const Batch::Row& row : batch.rows) {
    // The row as it was read goes; a row that has grown since keeps what
    // was added after the batch was read.
    auto remove =
        prepare(database_, "DELETE FROM " + table() + " WHERE appid = ? AND startrptjson = ?");
    if (!remove)
      return false;
    sqlite3_bind_int64(remove.get(), 1, row.appId);
    // allDone stands last so that an earlier failure does not keep this row's statement from
    // running.
    allDone =
        bindText(remove.get(), 2, row.text) && sqlite3_step(remove.get()) == SQLITE_DONE && allDone;
    if (sqlite3_changes(database_) > 0)
      continue;
    auto trim = prepare(database_, "UPDATE " + table() +
                                       " SET startrptjson = substr(startrptjson, ?) "
                                       "WHERE appid = ? AND substr(startrptjson, 1, ?) = ?");
    if (!trim)
      return false;
    // The separator belongs to the prefix: stored pieces hold no bare "&", so a match ends exactly
    // where a later report begins.
    const std::string sentPrefix = row.text + "&";
    sqlite3_bind_int64(trim.get(), 1, static_cast<std::int64_t>(sentPrefix.size()) + 1);
    sqlite3_bind_int64(trim.get(), 2, row.appId);
    sqlite3_bind_int64(trim.get(), 3, static_cast<std::int64_t>(sentPrefix.size()));
    allDone =
        bindText(trim.get(), 4, sentPrefix) && sqlite3_step(trim.get()) == SQLITE_DONE && allDone;
  }
  return allDone;
}

}  // namespace corvane
