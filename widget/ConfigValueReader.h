#pragma once

#include <string>

namespace corvane {

// Looks up one named value in an XML document: the first place in document
// order where the name occurs, either as an attribute of any element or as
// an element whose character data is taken. Used to read a widget's
// "version" from its "config.xml" without building the whole record.
class SpecConfigParser {
 public:
  // What `data` holds.
  enum class ReqDataType : int {
    Bytes = 0,     // the document itself
    FilePath = 1,  // the path of a file holding the document
  };

  // The first value of `name`, or an empty string when the document (or
  // the file) has none. Parsing stops as soon as the value is found.
  std::string initwithReqData(const std::string& data, const std::string& name, ReqDataType type);

  const std::string& queryResult() const { return queryResult_; }

 private:
  friend struct SpecConfigParserEvents;

  void parse(const std::string& document);
  // Character data arrives in arbitrary pieces; a run is the text between
  // two pieces of markup, judged as a whole.
  void flushRun();

  std::string parameter_;    // the name looked for
  std::string element_;      // character data since the last element start
  std::string run_;          // character data since the last piece of markup
  std::string queryResult_;  // the value found
};

}  // namespace corvane
