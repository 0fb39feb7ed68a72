#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The start reports of one user that the server did not take, in the
// table "RP" + user id of the app-center database (appid INTEGER PRIMARY
// KEY, startrptjson text): per app, the JSON texts of its reports.
class KeptStartReports {
 public:
  // `database` is borrowed and stays open while this object lives.
  KeptStartReports(sqlite3* database, std::string userId);

  // Keeps one more report of `appId`; false when the appId is not a
  // decimal number or the database refuses.
  bool keep(const std::string& appId, const std::string& reportJson);

  // What one batch sends: the reports, row after row, and the rows as
  // they were read.
  struct Batch {
    std::vector<std::string> reports;
    struct Row {
      std::int64_t appId = 0;
      std::string text;
    };
    std::vector<Row> rows;
  };
  Batch read();

  // After the server took `batch`: removes exactly what it held. Reports
  // kept after the batch was read stay for the next one.
  bool forgetSent(const Batch& batch);

 private:
  bool ensureTable();
  std::string table() const;

  sqlite3* database_;
  std::string userId_;
};

}  // namespace corvane
