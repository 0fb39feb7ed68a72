#include "plugins/database/Database.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/DebugLog.h"
#include "plugins/database/DatabaseFile.h"

namespace corvane {

namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Page SQL may do anything to its own database, but ATTACH (and VACUUM
// INTO, which attaches its target) would let it read or write any file the
// process can reach. Only the private temporary and in-memory forms, which
// a plain VACUUM uses, are let through.
int authorize(void*, int action, const char* detail, const char*, const char*, const char*) {
  if (action == SQLITE_ATTACH &&
      (detail == nullptr || (detail[0] != '\0' && std::strcmp(detail, ":memory:") != 0))) {
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

}  // namespace

void Database::Closer::operator()(sqlite3* handle) const {
  sqlite3_close_v2(handle);
}

bool Database::openDataBase(const std::string& name) {
  dbHandle_.reset();
  const auto path = databaseFilePath(name);
  if (!path) {
    return false;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(path->parent_path(), error)) {
    // A failure shows up as a failed open below.
    std::filesystem::create_directories(path->parent_path(), error);
  }
  sqlite3* raw = nullptr;
  const int result =
      sqlite3_open_v2(path->c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  // SQLite hands out a handle even when opening fails; it must be closed.
  std::unique_ptr<sqlite3, Closer> handle(raw);
  if (result != SQLITE_OK) {
    return false;
  }
  sqlite3_set_authorizer(handle.get(), authorize, nullptr);
  dbHandle_ = std::move(handle);
  return true;
}

bool Database::execSQL(const std::string& sql) {
  if (!dbHandle_) {
    return false;
  }
  char* message = nullptr;
  if (sqlite3_exec(dbHandle_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    lastError_ = message != nullptr ? message : sqlite3_errmsg(dbHandle_.get());
    ZDNSLog("execSQL error: %s", lastError_.c_str());
    sqlite3_free(message);
    return false;
  }
  return true;
}

std::optional<std::string> Database::selectSQL(const std::string& sql, JsonQuoting quoting) {
  if (!dbHandle_) {
    return std::nullopt;
  }
  sqlite3_stmt* raw = nullptr;
  // Only the first statement runs; the rest of the text is ignored.
  const int prepared = sqlite3_prepare_v2(dbHandle_.get(), sql.c_str(), -1, &raw, nullptr);
  StatementPtr statement(raw);
  // Text with no statement at all (blank, a comment) prepares to nothing.
  if (prepared != SQLITE_OK || !statement) {
    lastError_ = prepared != SQLITE_OK ? sqlite3_errmsg(dbHandle_.get()) : "no statement to run";
    ZDNSLog("prepare error: %s", lastError_.c_str());
    return std::nullopt;
  }

  const int columnCount = sqlite3_column_count(statement.get());
  std::vector<std::string_view> names;
  names.reserve(static_cast<size_t>(columnCount));
  for (int column = 0; column < columnCount; ++column) {
    const char* name = sqlite3_column_name(statement.get(), column);
    names.emplace_back(name != nullptr ? name : "");
  }
  RowJsonWriter writer(quoting, names);

  for (;;) {
    const int stepped = sqlite3_step(statement.get());
    if (stepped == SQLITE_DONE) {
      break;
    }
    if (stepped != SQLITE_ROW) {
      lastError_ = sqlite3_errmsg(dbHandle_.get());
      ZDNSLog("stmt error: %s", lastError_.c_str());
      return std::nullopt;
    }
    writer.beginRow();
    for (int column = 0; column < columnCount; ++column) {
      const auto index = static_cast<size_t>(column);
      switch (sqlite3_column_type(statement.get(), column)) {
        case SQLITE_INTEGER:
          writer.integer(index, sqlite3_column_int64(statement.get(), column));
          break;
        case SQLITE_FLOAT:
          writer.real(index, sqlite3_column_double(statement.get(), column));
          break;
        case SQLITE_TEXT: {
          const auto* text =
              reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
          const int length = sqlite3_column_bytes(statement.get(), column);
          writer.text(index,
                      std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)));
          break;
        }
        default:
          // NULL and blob values have no JSON form here: the member is left out.
          break;
      }
    }
    writer.endRow();
  }
  return writer.finish();
}

bool Database::closeDataBase() {
  if (!dbHandle_) {
    return true;
  }
  if (sqlite3_close(dbHandle_.get()) != SQLITE_OK) {
    return false;
  }
  (void)dbHandle_.release();
  return true;
}

}  // namespace corvane
