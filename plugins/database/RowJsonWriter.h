#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// How the JSON text is quoted on its way out.
enum class JsonQuoting {
  // Plain JSON text.
  Plain,
  // The JSON text already escaped for a single-quoted script string, exactly
  // as BUtility::getTransferredString would escape the plain text, so that
  // it can go straight into a callback line without a second pass.
  ScriptString,
};

// Writes query rows as a JSON array of objects, one member per column, in
// a single pass into one growing buffer. Member names are escaped once per
// result, not once per row. Text that is not valid UTF-8 has each bad byte
// replaced by U+FFFD, since the page can only receive Unicode text.
class RowJsonWriter {
 public:
  RowJsonWriter(JsonQuoting quoting, const std::vector<std::string_view>& columnNames);

  void beginRow();
  void integer(size_t column, std::int64_t value);
  // Infinities are written as ±1e999, which script reads as infinite; NaN
  // is left out like NULL.
  void real(size_t column, double value);
  void text(size_t column, std::string_view value);
  void endRow();

  // The closed array; the writer is spent afterwards.
  std::string finish();

 private:
  void makeRoom(size_t bytes);
  void member(size_t column);
  void appendString(std::string_view value);

  JsonQuoting quoting_;
  // The escaped `"name":` of each column, with a leading comma.
  std::vector<std::string> memberPrefixes_;
  std::string out_;
  bool firstRow_ = true;
  bool firstMember_ = true;
};

}  // namespace corvane
