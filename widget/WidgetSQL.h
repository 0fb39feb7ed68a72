#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "widget/SqliteHandles.h"
#include "widget/WWidget.h"
#include "widget/WidgetPaths.h"

namespace corvane {

// A value bound to one "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlParams = std::vector<SqlValue>;

// Absent text binds as SQL NULL.
SqlValue sqlText(const std::optional<std::string>& text);

// The widget registry "corvaneDB": the table "wgtTab" of widget records and
// the table "corvaneTab" holding the installation's platform id. Records
// are stored with relative paths and read back anchored at the folders
// given at construction.
//
// Statements taking values always bind them; the generic operations accept
// only statement text fixed in the engine, never text built from values.
// Prepared statements are kept per connection and reused.
class WidgetSQL {
 public:
  using LogSink = std::function<void(const std::string&)>;
  struct Logs {
    LogSink engineLog;  // lines kept in the engine log file
    LogSink debugLog;   // diagnostics; nothing is printed when unset
  };

  static constexpr const char* kDatabaseName = "corvaneDB";
  static constexpr const char* kWidgetTable = "wgtTab";
  static constexpr const char* kPlatformTable = "corvaneTab";

  explicit WidgetSQL(WidgetFolders folders, Logs logs = {});
  // Anchored at the engine's folders, logging to the engine log.
  static WidgetSQL forEngine(const platform::DeviceProfile& device);

  ~WidgetSQL();
  WidgetSQL(WidgetSQL&&) noexcept;
  WidgetSQL& operator=(WidgetSQL&&) noexcept;
  WidgetSQL(const WidgetSQL&) = delete;
  WidgetSQL& operator=(const WidgetSQL&) = delete;

  // --- Connection --------------------------------------------------------
  // Opens, creating when needed, the file `name` in the documents folder.
  bool Open_database(const std::string& name);
  bool openDatabaseFile(const std::filesystem::path& file);
  void close_database();
  bool isOpen() const { return mDatabase != nullptr; }

  // --- Generic statements ------------------------------------------------
  // Runs one or more statements of fixed text.
  bool operateSQL(const std::string& sql);
  // Runs one statement with `params` bound to its "?" in order.
  bool operateSQL(const std::string& sql, const SqlParams& params);
  bool createTable(const std::string& sql);
  bool insertSql(const std::string& sql, const SqlParams& params);
  bool updateSql(const std::string& sql, const SqlParams& params);
  bool deleteSql(const std::string& sql, const SqlParams& params);
  // Refuses names that are not plain identifiers.
  bool dropTable(const std::string& name);
  // Column 1 of the last row whose column 1 holds a value; absent when the
  // query fails or no row has one.
  std::optional<std::string> select(const std::string& sql, const SqlParams& params = {});
  // One record per row of a "wgtTab" query, columns read by position, paths
  // anchored by type; empty when the query fails or finds nothing.
  std::vector<WidgetPtr> selectWgt(const std::string& sql, const SqlParams& params = {});

  // --- The registry's statements -------------------------------------------
  bool createWgtTable();
  std::vector<WidgetPtr> selectWgtByType(int wgtType);
  std::vector<WidgetPtr> selectWgtByAppId(const std::string& appId);
  // The rows of `appId` of one kind only: one app id may be used by widgets
  // of different kinds (a sub widget and a widget of the widget-app folder),
  // each with a row of its own.
  std::vector<WidgetPtr> selectWgtByAppId(const std::string& appId, int wgtType);
  // A new row from a record holding relative paths. The server-given
  // `widgetId` and `md5Code` are not part of a new row.
  bool insertWgt(const WWidget& widget);
  // All records as new rows, or none of them.
  bool insertWgts(const std::vector<WidgetPtr>& widgets);
  // Rewrites the row `rowId` from `widget`, keeping its wgtType, appId,
  // widgetId and md5Code.
  bool refreshWgt(std::int64_t rowId, const WWidget& widget);
  bool deleteWgtByAppId(const std::string& appId);
  bool deleteWgtByAppId(const std::string& appId, int wgtType);
  bool deleteWgtByType(int wgtType);
  // Discards every widget row together with the table.
  bool dropWgtTable();
  // The outcome of a software registration, on every row of `appId`.
  bool updateRegistration(const std::string& appId, const std::optional<std::string>& widgetId,
                          const std::optional<std::string>& corvaneId,
                          const std::optional<std::string>& md5Code);
  bool updateShowMySpace(const std::string& appId, int showMySpace);

  // The stored platform id, absent when none is stored.
  std::optional<std::string> corvaneId();
  bool createCorvaneTable();
  bool insertCorvaneId(const std::string& corvaneId);
  // Replaces the stored platform id with `corvaneId`, as one transaction.
  bool storeCorvaneId(const std::string& corvaneId);

  // Rows changed by the last insert, update or delete.
  int changes() const;

 private:
  sqlite3_stmt* prepared(const std::string& sql);
  bool bindAll(sqlite3_stmt* statement, const SqlParams& params);
  bool runInTransaction(const std::function<bool()>& work);
  WidgetPtr widgetFromRow(sqlite3_stmt* statement) const;
  void logFailure(const std::string& message) const;
  void debug(const std::string& line) const;

  WidgetFolders mFolders;
  Logs mLogs;
  SqliteDatabasePtr mDatabase;
  // Declared after the database so they are finalized before it closes.
  std::unordered_map<std::string, SqliteStatementPtr> mStatements;
};

}  // namespace corvane
