#include "widget/ConfigValueReader.h"

#include <expat.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

#include "base/AtomicFile.h"

namespace corvane {

namespace {

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Indentation between elements of hand-written files comes as a line feed
// followed by a tab; it is not part of any value.
constexpr const char* kIndentRun = "\n\t";

}  // namespace

// Handlers receive the parser itself (XML_UseParserAsHandlerArg) so that they
// can stop it; the SpecConfigParser is its user data.
struct SpecConfigParserEvents {
  static SpecConfigParser& owner(void* parser) {
    return *static_cast<SpecConfigParser*>(XML_GetUserData(static_cast<XML_Parser>(parser)));
  }

  static void start(void* parser, const XML_Char*, const XML_Char** attributes) {
    SpecConfigParser& self = owner(parser);
    self.flushRun();
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
      if (self.parameter_ == pair[0]) {
        self.queryResult_ = pair[1];
        XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
        return;
      }
    }
    self.element_.clear();
  }

  static void end(void* parser, const XML_Char* name) {
    SpecConfigParser& self = owner(parser);
    self.flushRun();
    if (self.parameter_ == name) {
      self.queryResult_ = self.element_;
      XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
    }
  }

  static void characters(void* parser, const XML_Char* text, int length) {
    owner(parser).run_.append(text, static_cast<std::size_t>(length));
  }

  // Any entity declaration ends the parse before the entity can be used:
  // expanding entities is how hostile files blow up memory.
  static void entityDeclared(void* parser, const XML_Char*, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
  }
};

std::string SpecConfigParser::initwithReqData(const std::string& data, const std::string& name,
                                              ReqDataType type) {
  parameter_ = name;
  element_.clear();
  run_.clear();
  queryResult_.clear();
  if (type != ReqDataType::FilePath) {
    parse(data);
    return queryResult_;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(data, error)) {
    return queryResult_;
  }
  if (const auto content = base::readWholeFile(data)) {
    parse(*content);
  }
  return queryResult_;
}

void SpecConfigParser::parse(const std::string& document) {
  if (parameter_.empty() ||
      document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return;
  }
  ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) {
    return;
  }
  XML_SetUserData(parser.get(), this);
  XML_UseParserAsHandlerArg(parser.get());
  XML_SetElementHandler(parser.get(), &SpecConfigParserEvents::start, &SpecConfigParserEvents::end);
  XML_SetCharacterDataHandler(parser.get(), &SpecConfigParserEvents::characters);
  XML_SetEntityDeclHandler(parser.get(), &SpecConfigParserEvents::entityDeclared);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  // A malformed document keeps whatever was found before the fault.
  XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
}

void SpecConfigParser::flushRun() {
  if (run_ != kIndentRun) {
    element_ += run_;
  }
  run_.clear();
}

}  // namespace corvane
