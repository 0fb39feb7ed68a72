/*
 * Ties SQLite handles to unique_ptr, so leaving scope releases them.
 */
#pragma once

#include <sqlite3.h>

#include <memory>

namespace corvane {

struct SqliteDatabaseCloser {
  // Closing waits for unfinalized statements, so either handle may go first.
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
struct SqliteStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using SqliteDatabasePtr = std::unique_ptr<sqlite3, SqliteDatabaseCloser>;
using SqliteStatementPtr = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

}  // namespace corvane
