#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvane {

// What a "config.xml" says, as read by AllConfigParser: text entries
// ("name", "description", "obfuscation", ...), attribute maps ("widget",
// "author", "license", "icon", "content"), "preferences", the name and
// value of each <preference> element, and, under "access", an array with the
// attribute map of every "access" element. Callers add their own entries
// ("widgetPath", "wgtType", "corvaneId") before building a record from it.
using ConfigDict = nlohmann::json;

// Reads a widget's "config.xml" into a ConfigDict, event by event. Element
// names match in any letter case, attribute names only exactly. Documents
// that declare entities are refused at the declaration: a widget file has
// no use for them, and expanding them is how hostile files blow up memory.
class AllConfigParser {
 public:
  // `source` starting with "http://" is fetched synchronously, anything else
  // is read as a file path. Absent when the content cannot be obtained;
  // otherwise what was parsed, which after a parse error is the part read
  // before it.
  std::optional<ConfigDict> initwithReqData(const std::string& source);

  // Parses the bytes of a document; never absent.
  ConfigDict parseData(std::string_view xml);

  // Whether the last parse read the whole document without an error.
  bool succeeded() const { return mSucceeded; }

 private:
  friend struct ConfigParserEvents;

  void startElement(const char* name, const char** attributes);
  void endElement(const char* name);
  void characters(std::string_view piece);
  void addPreference(const ConfigDict& attributes);
  // Character data arrives in arbitrary pieces; a run is the text between
  // two pieces of markup, judged as a whole.
  void flushRun();

  ConfigDict mResult;
  std::string mText;  // collected since the last element start
  std::string mRun;
  bool mSucceeded = false;
};

}  // namespace corvane
