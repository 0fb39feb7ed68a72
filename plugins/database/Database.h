#pragma once

#include <memory>
#include <optional>
#include <string>

#include "plugins/database/RowJsonWriter.h"

struct sqlite3;

namespace corvane {

// One page database: a SQLite connection to a file in the documents
// folder's "database" folder.
class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating when missing) the file of the database `name`, creating
  // the "database" folder when needed. False for a name that does not stay
  // inside that folder, or when SQLite cannot open the file.
  bool openDataBase(const std::string& name);
  // Runs every statement of `sql` in turn; true when all succeeded.
  bool execSQL(const std::string& sql);
  // Runs the first statement of `sql` and returns its rows as a JSON array
  // of objects (column name → number or string; NULL and blob columns left
  // out), quoted as asked. Absent when the statement fails.
  std::optional<std::string> selectSQL(const std::string& sql,
                                       JsonQuoting quoting = JsonQuoting::ScriptString);
  // True when SQLite closed the connection; otherwise it stays open.
  bool closeDataBase();

  bool isOpen() const { return dbHandle_ != nullptr; }
  // SQLite's message for the last statement that failed.
  const std::string& lastError() const { return lastError_; }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const;
  };
  std::unique_ptr<sqlite3, Closer> dbHandle_;
  std::string lastError_;
};

}  // namespace corvane
