/*
 * Keeps widget records and the platform id in a SQLite file and reads them back. Operations with
 * values hand fixed SQL and a parameter list to operateSQL, select or selectWgt, which get a
 * statement from prepared, fill it through bindAll and let StatementUse reset it at the end.
 * Creating and dropping tables and the savepoints go through sqlite3_exec instead. Rows of a
 * widget query become records in widgetFromRow, and their relative paths are then anchored by
 * type. A connection must be open first; without one, statements are refused with a logged
 * failure.
 */
#include "widget/WidgetSQL.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvane {

namespace {

// "if not exists" lets repeated calls succeed and leaves an existing table as it is, rows and
// columns alike. As an integer primary key, `id` is filled in by SQLite when an insert leaves it
// out.
constexpr const char* kCreateWidgetTable =
    "create table if not exists wgtTab(id integer primary key,corvaneId text,widgetId text, "
    "appId text,ver text,channelCode text,imei text,md5Code text,widgetName text,iconPath "
    "text,widgetPath text,indexUrl text,obfuscation integer,wgtType integer,logServerIp "
    "text,updateUrl text,showMySpace integer,description text,author text,email text,license "
    "text,orientation integer,preload integer)";

// Every column in table order, so that rows read by position whatever the
// statement's own column list would be.
#define CORVANE_WGT_COLUMNS                                                                  \
  "id,corvaneId,widgetId,appId,ver,channelCode,imei,md5Code,widgetName,iconPath,widgetPath," \
  "indexUrl,obfuscation,wgtType,logServerIp,updateUrl,showMySpace,description,author,email," \
  "license,orientation,preload"

// Neither wgtType nor appId is unique, so these queries may give several rows. SQLite promises no
// row order by itself; ordering by `id` fixes it.
constexpr const char* kSelectByType =
    "select " CORVANE_WGT_COLUMNS " from wgtTab where wgtType=? order by id";
constexpr const char* kSelectByAppId =
    "select " CORVANE_WGT_COLUMNS " from wgtTab where appId=? order by id";
constexpr const char* kSelectByAppIdAndType =
    "select " CORVANE_WGT_COLUMNS " from wgtTab where appId=? and wgtType=? order by id";
#undef CORVANE_WGT_COLUMNS

// The twenty placeholders follow the order of widgetValues, so a column added here needs its value
// at the same place there. bindAll notices a wrong count, but not two swapped values.
constexpr const char* kInsertWidget =
    "insert into wgtTab(corvaneId,appId,ver,channelCode,imei,widgetName,iconPath,widgetPath,"
    "indexUrl,obfuscation,wgtType,logServerIp,updateUrl,showMySpace,description,author,email,"
    "license,orientation,preload) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Eighteen columns are set and the nineteenth placeholder picks the row, in the order of the list
// in refreshWgt.
constexpr const char* kRefreshWidget =
    "update wgtTab set corvaneId=?,ver=?,channelCode=?,imei=?,widgetName=?,iconPath=?,"
    "widgetPath=?,indexUrl=?,obfuscation=?,logServerIp=?,updateUrl=?,showMySpace=?,"
    "description=?,author=?,email=?,license=?,orientation=?,preload=? where id=?";
constexpr const char* kDeleteByAppId = "delete from wgtTab where appId=?";
constexpr const char* kDeleteByType = "delete from wgtTab where wgtType=?";
constexpr const char* kDeleteByAppIdAndType = "delete from wgtTab where appId=? and wgtType=?";
constexpr const char* kDropWidgetTable = "drop table wgtTab";
constexpr const char* kUpdateRegistration =
    "update wgtTab set widgetId=?,corvaneId=?,md5Code=? where appId=?";
constexpr const char* kUpdateShowMySpace = "update wgtTab set showMySpace=? where appId=?";

// This fails when the table already exists, which is why storeCorvaneId drops it first.
constexpr const char* kCreatePlatformTable =
    "CREATE TABLE corvaneTab(id integer primary key, corvaneId text)";
constexpr const char* kDropPlatformTableIfAny = "drop table if exists corvaneTab";
// With no `id` given and no unique constraint on `corvaneId`, nothing conflicts, so each run adds
// a row. Replacing the old id is the work of storeCorvaneId.
constexpr const char* kInsertPlatformId = "insert or replace into corvaneTab(corvaneId) values(?)";
// The star yields `id` and then `corvaneId`, which puts the platform id at column 1, where select
// looks for it.
constexpr const char* kSelectPlatformId = "select * from corvaneTab";

// Column positions of "wgtTab".
enum WgtColumn : int {
  // Result columns count from 0 in the order of CORVANE_WGT_COLUMNS, so kColPreload is 22. A
  // column added in the middle shifts the later ones, so the list and this enum must change
  // together.
  kColId = 0,
  kColCorvaneId,
  kColWidgetId,
  kColAppId,
  kColVer,
  kColChannelCode,
  kColImei,
  kColMd5Code,
  kColWidgetName,
  kColIconPath,
  kColWidgetPath,
  kColIndexUrl,
  kColObfuscation,
  kColWgtType,
  kColLogServerIp,
  kColUpdateUrl,
  kColShowMySpace,
  kColDescription,
  kColAuthor,
  kColEmail,
  kColLicense,
  kColOrientation,
  kColPreload,
};

// Resets a kept statement when its use ends, so that it holds no lock on
// the tables (a table with a statement mid-step cannot be dropped).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : mStatement(statement) {}
  ~StatementUse() {
    // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise an idle kept
    // statement would hold on to its copies of the texts.
    if (mStatement != nullptr) {
      sqlite3_reset(mStatement);
      sqlite3_clear_bindings(mStatement);
    }
  }
  // A copy would reset the statement a second time, possibly while it is in use again.
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* mStatement;
};

// "wgtTab" passes, while "2tab", "a b" and an empty name do not. The casts matter because the
// <cctype> functions are undefined for negative char values.
bool isPlainIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) {
    return false;
  }
  return std::ranges::all_of(
      name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// Older registries wrote absent text as the word "(null)"; both it and SQL
// NULL read as absent.
std::optional<std::string> textColumn(sqlite3_stmt* statement, int column) {
  // SQLite leaves reading past the last column undefined, so the count is checked first and a
  // missing column reads as absent.
  if (column >= sqlite3_column_count(statement) ||
      sqlite3_column_type(statement, column) == SQLITE_NULL) {
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (bytes == nullptr) {
    return std::nullopt;
  }
  // The size is asked for after sqlite3_column_text so that it measures the UTF-8 form. The bytes
  // belong to SQLite and do not outlive the next step or reset, hence the copy; the explicit
  // length keeps embedded zero bytes.
  std::string text(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  if (text == "(null)") {
    return std::nullopt;
  }
  return text;
}

// SQLite converts NULL to 0 here, so a missing column, a NULL and a stored 0 all read the same.
int intColumn(sqlite3_stmt* statement, int column) {
  return column < sqlite3_column_count(statement) ? sqlite3_column_int(statement, column) : 0;
}

// The record's own `wId` is not among the values, since a new row gets its id from SQLite.
SqlParams widgetValues(const WWidget& w) {
  return {sqlText(w.corvaneId),
          sqlText(w.appId),
          sqlText(w.ver),
          sqlText(w.channelCode),
          sqlText(w.imei),
          sqlText(w.widgetName),
          sqlText(w.iconPath),
          sqlText(w.widgetPath),
          sqlText(w.indexUrl),
          std::int64_t{w.obfuscation},
          std::int64_t{w.wgtType},
          sqlText(w.logServerIp),
          sqlText(w.updateUrl),
          std::int64_t{w.showMySpace},
          sqlText(w.description),
          sqlText(w.author),
          sqlText(w.email),
          sqlText(w.license),
          std::int64_t{w.orientation},
          std::int64_t{w.preload}};
}

}  // namespace

SqlValue sqlText(const std::optional<std::string>& text) {
  if (!text) {
    return nullptr;
  }
  return *text;
}

WidgetSQL::WidgetSQL(WidgetFolders folders, Logs logs)
    : mFolders(std::move(folders)), mLogs(std::move(logs)) {}

WidgetSQL::~WidgetSQL() {
  close_database();
}

WidgetSQL::WidgetSQL(WidgetSQL&& other) noexcept
    : mFolders(std::move(other.mFolders)),
      mLogs(std::move(other.mLogs)),
      mDatabase(std::move(other.mDatabase)),
      mStatements(std::move(other.mStatements)) {}

WidgetSQL& WidgetSQL::operator=(WidgetSQL&& other) noexcept {
  if (this != &other) {
    // Moving member by member would replace the old connection while mStatements still held
    // statements prepared on it, so both are released in order first. The self check above keeps
    // an object from closing its own connection.
    close_database();
    mFolders = std::move(other.mFolders);
    mLogs = std::move(other.mLogs);
    mDatabase = std::move(other.mDatabase);
    mStatements = std::move(other.mStatements);
  }
  return *this;
}

bool WidgetSQL::Open_database(const std::string& name) {
  return openDatabaseFile(std::filesystem::path(mFolders.documentsFolder) / name);
}

bool WidgetSQL::openDatabaseFile(const std::filesystem::path& file) {
  // The earlier connection goes before the new one is tried, so a failed open leaves the registry
  // closed rather than on the old file.
  close_database();
  sqlite3* raw = nullptr;
  const int result =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle comes back even on failure and must be closed either way.
  SqliteDatabasePtr database(raw);
  const std::string name = file.filename().string();
  if (result != SQLITE_OK) {
    debug("[fail to open DBName=" + name + "]");
    return false;
  }
  debug("[success to open DBName=" + name + "]");
  mDatabase = std::move(database);
  return true;
}

void WidgetSQL::close_database() {
  // Statements belong to their connection and must be finalized before it closes. With nothing
  // open, both steps do nothing.
  mStatements.clear();
  mDatabase.reset();
}

// sqlite3_exec stops at the first statement that fails, and what ran before it stays in effect
// unless a transaction surrounds the call. Nothing is kept in mStatements.
bool WidgetSQL::operateSQL(const std::string& sql) {
  if (!mDatabase) {
    logFailure("database not open");
    return false;
  }
  char* rawError = nullptr;
  const int result = sqlite3_exec(mDatabase.get(), sql.c_str(), nullptr, nullptr, &rawError);
  // SQLite allocates the message, so it has to go back through sqlite3_free. It stays null on
  // success.
  const std::unique_ptr<char, decltype(&sqlite3_free)> error(rawError, &sqlite3_free);
  if (result != SQLITE_OK) {
    logFailure(error ? error.get() : sqlite3_errmsg(mDatabase.get()));
    return false;
  }
  debug("[WidgetSQL do sql success]");
  return true;
}

bool WidgetSQL::operateSQL(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* statement = prepared(sql);
  if (statement == nullptr) {
    return false;
  }
  // This stands before bindAll so that a half-bound statement is cleared as well when binding
  // fails.
  StatementUse use(statement);
  if (!bindAll(statement, params)) {
    return false;
  }
  // Rows a statement may return are stepped over and dropped, because it has finished only at
  // SQLITE_DONE. Matching no row is still success: deleting an unknown app id returns true, and
  // changes() then gives 0.
  int result = SQLITE_ROW;
  while (result == SQLITE_ROW) {
    result = sqlite3_step(statement);
  }
  if (result != SQLITE_DONE) {
    logFailure(sqlite3_errmsg(mDatabase.get()));
    return false;
  }
  debug("[WidgetSQL do sql success]");
  return true;
}

bool WidgetSQL::createTable(const std::string& sql) {
  return operateSQL(sql);
}
bool WidgetSQL::insertSql(const std::string& sql, const SqlParams& params) {
  return operateSQL(sql, params);
}
bool WidgetSQL::updateSql(const std::string& sql, const SqlParams& params) {
  return operateSQL(sql, params);
}
bool WidgetSQL::deleteSql(const std::string& sql, const SqlParams& params) {
  return operateSQL(sql, params);
}

bool WidgetSQL::dropTable(const std::string& name) {
  if (!isPlainIdentifier(name)) {
    logFailure("not a table name");
    return false;
  }
  // SQLite cannot bind a table name to a placeholder, so the name becomes part of the text; the
  // check above limits it to one identifier.
  return operateSQL("DROP TABLE " + name);
}

std::optional<std::string> WidgetSQL::select(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* statement = prepared(sql);
  if (statement == nullptr) {
    return std::nullopt;
  }
  StatementUse use(statement);
  if (!bindAll(statement, params)) {
    return std::nullopt;
  }
  std::optional<std::string> last;
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    // A row without a value does not erase an earlier one: rows holding "A", "B" and NULL give
    // "B".
    if (auto value = textColumn(statement, 1)) {
      last = std::move(value);
    }
  }
  if (result != SQLITE_DONE) {
    logFailure(sqlite3_errmsg(mDatabase.get()));
    return std::nullopt;
  }
  return last;
}

std::vector<WidgetPtr> WidgetSQL::selectWgt(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* statement = prepared(sql);
  if (statement == nullptr) {
    return {};
  }
  StatementUse use(statement);
  if (!bindAll(statement, params)) {
    return {};
  }
  std::vector<WidgetPtr> widgets;
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    widgets.push_back(widgetFromRow(statement));
  }
  // An error midway discards the rows already read, so callers do not take a partial list for the
  // whole.
  if (result != SQLITE_DONE) {
    logFailure(sqlite3_errmsg(mDatabase.get()));
    return {};
  }
  for (const auto& widget : widgets) {
    const auto base = anchorFolderForType(mFolders, widget->wgtType);
    // Types without an anchor folder keep their paths exactly as stored.
    if (!base) {
      continue;
    }
    anchorWidgetPaths(*widget, *base, mFolders.urlForm);
    if (widget->wgtType != kWgtTypeMain && mLogs.engineLog) {
      mLogs.engineLog("widetSql---" + widget->widgetPath.value_or("(null)"));
    }
  }
  return widgets;
}

bool WidgetSQL::createWgtTable() {
  return operateSQL(kCreateWidgetTable);
}

std::vector<WidgetPtr> WidgetSQL::selectWgtByType(int wgtType) {
  return selectWgt(kSelectByType, {std::int64_t{wgtType}});
}

std::vector<WidgetPtr> WidgetSQL::selectWgtByAppId(const std::string& appId) {
  // The app id is bound as text, so quotes or SQL words inside it are only compared, not run.
  return selectWgt(kSelectByAppId, {appId});
}

std::vector<WidgetPtr> WidgetSQL::selectWgtByAppId(const std::string& appId, int wgtType) {
  return selectWgt(kSelectByAppIdAndType, {appId, std::int64_t{wgtType}});
}

bool WidgetSQL::insertWgt(const WWidget& widget) {
  return operateSQL(kInsertWidget, widgetValues(widget));
}

bool WidgetSQL::insertWgts(const std::vector<WidgetPtr>& widgets) {
  return runInTransaction([&] {
    // all_of stops at the first null or failed record, and the rows inserted before it are rolled
    // back: if the third of five fails, none remain. An empty list succeeds.
    return std::ranges::all_of(
        widgets, [&](const WidgetPtr& widget) { return widget != nullptr && insertWgt(*widget); });
  });
}

// Paths are written just as given, so `w` must hold relative ones; records from selectWgt carry
// anchored paths. A `rowId` that no row has changes nothing and still returns true.
bool WidgetSQL::refreshWgt(std::int64_t rowId, const WWidget& w) {
  return operateSQL(
      kRefreshWidget,
      {sqlText(w.corvaneId), sqlText(w.ver), sqlText(w.channelCode), sqlText(w.imei),
       sqlText(w.widgetName), sqlText(w.iconPath), sqlText(w.widgetPath), sqlText(w.indexUrl),
       std::int64_t{w.obfuscation}, sqlText(w.logServerIp), sqlText(w.updateUrl),
       std::int64_t{w.showMySpace}, sqlText(w.description), sqlText(w.author), sqlText(w.email),
       sqlText(w.license), std::int64_t{w.orientation}, std::int64_t{w.preload}, rowId});
}

bool WidgetSQL::deleteWgtByAppId(const std::string& appId) {
  return deleteSql(kDeleteByAppId, {appId});
}

bool WidgetSQL::deleteWgtByAppId(const std::string& appId, int wgtType) {
  return deleteSql(kDeleteByAppIdAndType, {appId, std::int64_t{wgtType}});
}

bool WidgetSQL::deleteWgtByType(int wgtType) {
  return deleteSql(kDeleteByType, {std::int64_t{wgtType}});
}

bool WidgetSQL::dropWgtTable() {
  // Unlike creating the table, this fails when "wgtTab" does not exist.
  return operateSQL(kDropWidgetTable);
}

bool WidgetSQL::updateRegistration(const std::string& appId,
                                   const std::optional<std::string>& widgetId,
                                   const std::optional<std::string>& corvaneId,
                                   const std::optional<std::string>& md5Code) {
  // All three columns are written each time, so an absent argument replaces a stored value with
  // NULL instead of keeping it.
  return updateSql(kUpdateRegistration,
                   {sqlText(widgetId), sqlText(corvaneId), sqlText(md5Code), appId});
}

bool WidgetSQL::updateShowMySpace(const std::string& appId, int showMySpace) {
  return updateSql(kUpdateShowMySpace, {std::int64_t{showMySpace}, appId});
}

std::optional<std::string> WidgetSQL::corvaneId() {
  // A missing table makes the query fail in prepared, so it reads as absent too, with a logged
  // failure.
  return select(kSelectPlatformId);
}

bool WidgetSQL::createCorvaneTable() {
  return createTable(kCreatePlatformTable);
}

bool WidgetSQL::insertCorvaneId(const std::string& id) {
  return insertSql(kInsertPlatformId, {id});
}

bool WidgetSQL::storeCorvaneId(const std::string& id) {
  return runInTransaction([&] {
    // Each step runs only if the one before succeeded. SQLite also rolls back table changes, so if
    // the insert fails, the old table returns with its id.
    return operateSQL(kDropPlatformTableIfAny) && createCorvaneTable() && insertCorvaneId(id);
  });
}

int WidgetSQL::changes() const {
  // Read this right after the statement of interest, since the next insert, update or delete on
  // the connection overwrites the count.
  return mDatabase ? sqlite3_changes(mDatabase.get()) : 0;
}

// The returned pointer stays owned by mStatements and is valid until close_database. Calls with
// the same text share one statement, so one use must end before the next begins.
sqlite3_stmt* WidgetSQL::prepared(const std::string& sql) {
  if (!mDatabase) {
    logFailure("database not open");
    return nullptr;
  }
  if (const auto kept = mStatements.find(sql); kept != mStatements.end()) {
    return kept->second.get();
  }
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int result = sqlite3_prepare_v3(mDatabase.get(), sql.c_str(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  SqliteStatementPtr statement(raw);
  // Text holding only blanks or a comment prepares without an error but yields no statement, so
  // the null check refuses it.
  if (result != SQLITE_OK || !statement) {
    logFailure(sqlite3_errmsg(mDatabase.get()));
    return nullptr;
  }
  // A second statement would silently go unrun.
  const std::string_view rest(tail);
  // Trailing blanks and semicolons are accepted. Any other remainder is refused before the first
  // statement has run, so neither takes effect.
  if (!std::ranges::all_of(rest, [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0 || c == ';';
      })) {
    logFailure("one statement expected");
    return nullptr;
  }
  // SQLite recompiles such a statement by itself when the schema changes, so kept statements go on
  // working after a table is dropped and created again.
  return mStatements.emplace(sql, std::move(statement)).first->second.get();
}

bool WidgetSQL::bindAll(sqlite3_stmt* statement, const SqlParams& params) {
  // SQLite treats unbound placeholders as NULL, so too short a list would otherwise store or match
  // NULL without an error.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
    logFailure("wrong number of statement parameters");
    return false;
  }
  for (std::size_t index = 0; index < params.size(); ++index) {
    // Placeholders count from 1, unlike result columns: params[0] goes to position 1.
    const int position = static_cast<int>(index) + 1;
    const int result = std::visit(
        [&](const auto& value) {
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::nullptr_t>) {
            return sqlite3_bind_null(statement, position);
          } else if constexpr (std::is_same_v<Value, std::int64_t>) {
            return sqlite3_bind_int64(statement, position, value);
          } else {
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the statement does not
            // depend on how long `params` lives.
            return sqlite3_bind_text64(statement, position, value.data(), value.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
          }
        },
        params[index]);
    if (result != SQLITE_OK) {
      logFailure(sqlite3_errmsg(mDatabase.get()));
      return false;
    }
  }
  return true;
}

bool WidgetSQL::runInTransaction(const std::function<bool()>& work) {
  // A savepoint works both on its own, where releasing it commits, and inside an open transaction,
  // where a plain BEGIN would fail.
  if (!operateSQL("SAVEPOINT widgetsql")) {
    return false;
  }
  if (work()) {
    return operateSQL("RELEASE widgetsql");
  }
  // Rolling back to a savepoint undoes the work but leaves the savepoint open, so the release must
  // follow to end it.
  operateSQL("ROLLBACK TO widgetsql");
  operateSQL("RELEASE widgetsql");
  return false;
}

WidgetPtr WidgetSQL::widgetFromRow(sqlite3_stmt* statement) const {
  auto widget = std::make_shared<WWidget>();
  // Row ids are 64-bit, so this one is not read through intColumn.
  widget->wId = sqlite3_column_int64(statement, kColId);
  widget->corvaneId = textColumn(statement, kColCorvaneId);
  widget->widgetId = textColumn(statement, kColWidgetId);
  widget->appId = textColumn(statement, kColAppId);
  widget->ver = textColumn(statement, kColVer);
  widget->channelCode = textColumn(statement, kColChannelCode);
  widget->imei = textColumn(statement, kColImei);
  widget->md5Code = textColumn(statement, kColMd5Code);
  widget->widgetName = textColumn(statement, kColWidgetName);
  widget->iconPath = textColumn(statement, kColIconPath);
  widget->widgetPath = textColumn(statement, kColWidgetPath);
  widget->indexUrl = textColumn(statement, kColIndexUrl);
  widget->obfuscation = intColumn(statement, kColObfuscation);
  widget->wgtType = intColumn(statement, kColWgtType);
  widget->logServerIp = textColumn(statement, kColLogServerIp);
  widget->updateUrl = textColumn(statement, kColUpdateUrl);
  widget->showMySpace = intColumn(statement, kColShowMySpace);
  widget->description = textColumn(statement, kColDescription);
  widget->author = textColumn(statement, kColAuthor);
  widget->email = textColumn(statement, kColEmail);
  widget->license = textColumn(statement, kColLicense);
  widget->orientation = intColumn(statement, kColOrientation);
  widget->preload = intColumn(statement, kColPreload);
  return widget;
}

void WidgetSQL::logFailure(const std::string& message) const {
  debug("[WidgetSQL do sql failed, error=" + message + "]");
}

void WidgetSQL::debug(const std::string& line) const {
  if (mLogs.debugLog) {
    mLogs.debugLog(line);
  }
}

}  // namespace corvane
