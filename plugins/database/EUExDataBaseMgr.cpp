/*
 * Keeps the databases that page script has opened in a map keyed by name, and answers through
 * callbacks that carry the opId. A page opens a name first; the statement and transaction calls
 * then look the connection up in that map and fail when it is not there. A statement that fails in
 * executeSql is also remembered in one process-wide flag, which decides at endTransaction between
 * rollback and commit. beginTransaction clears that flag, so it has to come before the statements
 * it covers.
 */
#include "plugins/database/EUExDataBaseMgr.h"

#include "plugins/database/DatabaseFile.h"

namespace corvane {

namespace {

constexpr const char* kCbOpenDataBase = "zodDataBaseMgr.cbOpenDataBase";
constexpr const char* kCbExecuteSql = "zodDataBaseMgr.cbExecuteSql";
constexpr const char* kCbSelectSql = "zodDataBaseMgr.cbSelectSql";
constexpr const char* kCbTransaction = "zodDataBaseMgr.cbTransaction";
constexpr const char* kCbCloseDataBase = "zodDataBaseMgr.cbCloseDataBase";

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Set by any failed executeSql, cleared by beginTransaction and read by
// endTransaction. Pages rely on it being one value for the whole process:
// a failure in any database or web view spoils the open transaction.
bool rollbackPending = false;

// openDataBase and closeDataBase echo the opId only when the page passed
// exactly a name and an opId.
int optionalOpId(const std::vector<std::string>& args) {
  // With three arguments the answer carries 0, even when the second one is a number.
  return args.size() == 2 ? opIdValue(args[1]) : 0;
}

}  // namespace

EUExDataBaseMgr::~EUExDataBaseMgr() {
  // A virtual call in a destructor resolves to this class's own clean(). Running it after an
  // earlier clean() does nothing, as the map is then empty.
  clean();
}

// The number is the opId's position in args and must match the index the handlers read.
// openDataBase and closeDataBase stay out because their opId is optional.
const EUExDataBaseMgr::OpIdArguments& EUExDataBaseMgr::opIdArguments() {
  static const OpIdArguments table{
      {"executeSql", 1},
      {"selectSql", 1},
      {"beginTransaction", 1},
      {"endTransaction", 1},
  };
  return table;
}

const EUExDataBaseMgr::MethodTable& EUExDataBaseMgr::methodTable() {
  static const MethodTable table{
      {"openDataBase", &EUExDataBaseMgr::openDataBase},
      {"executeSql", &EUExDataBaseMgr::executeSql},
      {"selectSql", &EUExDataBaseMgr::selectSql},
      {"beginTransaction", &EUExDataBaseMgr::beginTransaction},
      {"endTransaction", &EUExDataBaseMgr::endTransaction},
      {"closeDataBase", &EUExDataBaseMgr::closeDataBase},
  };
  return table;
}

// The map keeps ownership: the pointer is good only until closeDataBase erases the entry or
// clean() empties the map.
Database* EUExDataBaseMgr::find(const std::string& name) {
  auto it = DBDict_.find(name);
  return it == DBDict_.end() ? nullptr : it->second.get();
}

void EUExDataBaseMgr::openDataBase(const std::vector<std::string>& args) {
  const std::string& name = arg(args, 0);
  const int opId = optionalOpId(args);
  if (find(name) != nullptr) {
    // Already open: the page keeps using the same connection.
    jsSuccessWithName(kCbOpenDataBase, opId, kDataInt, kSuccess);
    return;
  }
  // The database folder may itself have been replaced by a link that leads
  // out of the application's folders.
  const auto file = databaseFilePath(name);
  auto database = std::make_unique<Database>();
  // The order matters: the name is checked before file is dereferenced, and the path is admitted
  // before openDataBase, which may create the folder and the file.
  if (!file || !admitPath(file->string(), base::PathAccess::Write) ||
      !database->openDataBase(name)) {
    jsSuccessWithName(kCbOpenDataBase, opId, kDataInt, kFailure);
    return;
  }
  // Stored only after a successful open, so a failed attempt leaves no entry and the page can try
  // the same name again.
  DBDict_.emplace(name, std::move(database));
  jsSuccessWithName(kCbOpenDataBase, opId, kDataInt, kSuccess);
}

void EUExDataBaseMgr::warnFailed(std::string_view method, int opId, const std::string& why) const {
  warnAuthor("corvane: zodDataBaseMgr." + std::string(method) + " " + std::to_string(opId) +
             " failed: " + why);
}

// Once this returns nothing, the caller may use the result of find() without a null check. A
// refusal here returns before rollbackPending is touched, so an empty statement does not spoil an
// open transaction.
std::optional<std::string> EUExDataBaseMgr::whyUnusable(const std::string& name,
                                                        const std::string& sql) {
  if (find(name) == nullptr) {
    return "no database named \"" + name + "\" is open";
  }
  if (sql.empty()) {
    return std::string("the statement is empty");
  }
  return std::nullopt;
}

void EUExDataBaseMgr::executeSql(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 1));
  const std::string& sql = arg(args, 2);
  if (auto why = whyUnusable(arg(args, 0), sql)) {
    warnFailed("executeSql", opId, *why);
    jsSuccessWithName(kCbExecuteSql, opId, kDataInt, kFailure);
    return;
  }
  Database* database = find(arg(args, 0));
  if (!database->execSQL(sql)) {
    // If the second of three inserts fails, the third still runs, but endTransaction then rolls
    // all of them back.
    rollbackPending = true;
    warnFailed("executeSql", opId, database->lastError());
    jsSuccessWithName(kCbExecuteSql, opId, kDataInt, kFailure);
    return;
  }
  jsSuccessWithName(kCbExecuteSql, opId, kDataInt, kSuccess);
}

void EUExDataBaseMgr::selectSql(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 1));
  const std::string& sql = arg(args, 2);
  if (auto why = whyUnusable(arg(args, 0), sql)) {
    warnFailed("selectSql", opId, *why);
    jsSuccessWithName(kCbSelectSql, opId, kDataInt, kFailure);
    return;
  }
  Database* database = find(arg(args, 0));
  std::optional<std::string> json = database->selectSQL(sql, JsonQuoting::ScriptString);
  // A failed query leaves rollbackPending alone, so it does not by itself stop a later commit.
  if (!json) {
    warnFailed("selectSql", opId, database->lastError());
    jsSuccessWithName(kCbSelectSql, opId, kDataInt, kFailure);
    return;
  }
  // The text was already escaped for a single-quoted script string while the rows were written;
  // escaping it again would corrupt it.
  jsSuccessWithName(kCbSelectSql, opId, kDataJson, json);
}

void EUExDataBaseMgr::beginTransaction(const std::vector<std::string>& args) {
  Database* database = find(arg(args, 0));
  if (database == nullptr) {
    jsSuccessWithName(kCbTransaction, opIdValue(arg(args, 1)), kDataInt, kFailure);
    return;
  }
  // Cleared only after the lookup, so a begin on an unknown name leaves the flag as it was.
  rollbackPending = false;
  // No answer either way: a failed BEGIN shows up at endTransaction.
  database->execSQL("BEGIN TRANSACTION");
}

void EUExDataBaseMgr::endTransaction(const std::vector<std::string>& args) {
  const int opId = opIdValue(arg(args, 1));
  Database* database = find(arg(args, 0));
  if (database == nullptr) {
    jsSuccessWithName(kCbTransaction, opId, kDataInt, kFailure);
    return;
  }
  // The flag stays set after the rollback until the next beginTransaction. The page is told of
  // failure whether or not the rollback itself succeeds.
  if (rollbackPending) {
    database->execSQL("ROLLBACK TRANSACTION");
    jsSuccessWithName(kCbTransaction, opId, kDataInt, kFailure);
    return;
  }
  // If BEGIN failed and no transaction is open, SQLite refuses the COMMIT, and this is where the
  // page learns of it.
  const bool committed = database->execSQL("COMMIT TRANSACTION");
  jsSuccessWithName(kCbTransaction, opId, kDataInt, committed ? kSuccess : kFailure);
}

void EUExDataBaseMgr::closeDataBase(const std::vector<std::string>& args) {
  const int opId = optionalOpId(args);
  auto it = DBDict_.find(arg(args, 0));
  // When SQLite refuses to close, the entry stays in the map and the connection remains usable
  // under its name.
  if (it == DBDict_.end() || !it->second->closeDataBase()) {
    jsSuccessWithName(kCbCloseDataBase, opId, kDataInt, kFailure);
    return;
  }
  DBDict_.erase(it);
  jsSuccessWithName(kCbCloseDataBase, opId, kDataInt, kSuccess);
}

void EUExDataBaseMgr::clean() {
  // Databases whose close SQLite refuses are still released: their handles
  // close lazily once nothing uses them.
  for (auto& entry : DBDict_) {
    entry.second->closeDataBase();
  }
  DBDict_.clear();
}

}  // namespace corvane
