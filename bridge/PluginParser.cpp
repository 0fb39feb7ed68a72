#include "bridge/PluginParser.h"

#include <expat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <type_traits>

namespace corvane {

namespace {

struct XmlParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using XmlParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, XmlParserDeleter>;

// Separates a namespace URI from the local name in the element names the
// reader reports; a space can occur in neither a local name nor a sensible URI.
constexpr XML_Char kNamespaceSeparator = ' ';

// Elements are matched by their local name, whatever namespace they are in.
std::string_view localName(const XML_Char* name) {
  std::string_view full(name);
  const auto separator = full.rfind(kNamespaceSeparator);
  return separator == std::string_view::npos ? full : full.substr(separator + 1);
}

// The value of the unprefixed attribute "name", if the element carries one.
std::optional<std::string> nameAttribute(const XML_Char** attributes) {
  for (const XML_Char** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2) {
    if (std::string_view(pair[0]) == "name") {
      return std::string(pair[1]);
    }
  }
  return std::nullopt;
}

// Names from the file become script identifiers and parts of a quoted
// command text; only plain ASCII identifiers are safe in both places.
bool isScriptIdentifier(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  const auto isStart = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
  };
  const auto isPart = [&](char c) { return isStart(c) || (c >= '0' && c <= '9'); };
  return isStart(name.front()) && std::all_of(name.begin() + 1, name.end(), isPart);
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return content;
}

}  // namespace

struct PluginParser::Callbacks {
  // Every handler receives the parser itself, so that the entity handler
  // can stop it; the parser's user data leads back to the PluginParser.
  static XML_Parser parser(void* arg) { return static_cast<XML_Parser>(arg); }
  static PluginParser& self(void* arg) {
    return *static_cast<PluginParser*>(XML_GetUserData(parser(arg)));
  }

  static void onStart(void* arg, const XML_Char* name, const XML_Char** attributes) {
    self(arg).startElement(localName(name), attributes);
  }
  static void onEnd(void* arg, const XML_Char* name) { self(arg).endElement(localName(name)); }
  static void onCharacters(void* arg, const XML_Char* text, int length) {
    self(arg).appendCharacters(std::string_view(text, static_cast<std::size_t>(length)));
  }
  // Comments and processing instructions end a run of character data, as
  // element boundaries do.
  static void onComment(void* arg, const XML_Char*) { self(arg).flushCharacters(); }
  static void onProcessingInstruction(void* arg, const XML_Char*, const XML_Char*) {
    self(arg).flushCharacters();
  }
  // The declarations never need entities; refusing every declaration keeps
  // entity expansion attacks (nested internal entities) and external
  // references out of the reader. The file then counts as malformed.
  static void onEntityDeclaration(void* arg, const XML_Char*, int, const XML_Char*, int,
                                  const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
    XML_StopParser(parser(arg), XML_FALSE);
  }
};

void PluginParser::reset() {
  className_.reset();
  funName_.clear();
  propertyName_.clear();
  funArr_.clear();
  ObjectJS_.assign(1, '\n');
  resultJS_.clear();
  elementText_.clear();
  pendingCharacters_.clear();
}

std::optional<std::string> PluginParser::initPluginJS(const std::filesystem::path& path) {
  const auto content = readWholeFile(path);
  if (!content || content->empty()) {
    return std::nullopt;
  }

  reset();
  XmlParserPtr parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) {
    return std::nullopt;
  }
  XML_Parser raw = parser.get();
  XML_SetUserData(raw, this);
  XML_UseParserAsHandlerArg(raw);
  XML_SetElementHandler(raw, &Callbacks::onStart, &Callbacks::onEnd);
  XML_SetCharacterDataHandler(raw, &Callbacks::onCharacters);
  XML_SetCommentHandler(raw, &Callbacks::onComment);
  XML_SetProcessingInstructionHandler(raw, &Callbacks::onProcessingInstruction);
  XML_SetEntityDeclHandler(raw, &Callbacks::onEntityDeclaration);
  XML_SetParamEntityParsing(raw, XML_PARAM_ENTITY_PARSING_NEVER);

  // A malformed file ends parsing early; whatever was completed stays.
  std::string_view rest(*content);
  constexpr std::size_t kChunk = 1 << 20;
  while (true) {
    const std::size_t size = std::min(rest.size(), kChunk);
    const bool last = size == rest.size();
    if (XML_Parse(raw, rest.data(), static_cast<int>(size), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      break;
    }
    if (last) {
      break;
    }
    rest.remove_prefix(size);
  }
  return resultJS_;
}

void PluginParser::startElement(std::string_view name, const char** attributes) {
  flushCharacters();
  if (name == "method") {
    if (auto value = nameAttribute(attributes)) {
      funName_ = std::move(*value);
    }
  } else if (name == "property") {
    if (auto value = nameAttribute(attributes)) {
      propertyName_ = std::move(*value);
    }
  } else if (name == "plugin") {
    // A plugin without a name keeps the previous plugin's name.
    if (auto value = nameAttribute(attributes)) {
      className_ = std::move(*value);
    }
  }
  elementText_.clear();
}

void PluginParser::endElement(std::string_view name) {
  flushCharacters();
  if (name == "method") {
    if (!funName_.empty()) {
      funArr_.push_back(funName_);
    }
    funName_.clear();
  } else if (name == "property") {
    // A blank value or an unusable name would leave a broken assignment in
    // the page script, and one fault there costs the page every stub; such
    // a property is skipped like an empty one.
    const std::string object = className_.value_or("");
    if (!isBlank(elementText_) && isScriptIdentifier(propertyName_) && isScriptIdentifier(object)) {
      ObjectJS_ = object + "." + propertyName_ + "=" + elementText_ + ";\n";
    }
    propertyName_.clear();
  } else if (name == "plugin") {
    const auto stubs = compentJS(className_.value_or(""), funArr_, ObjectJS_);
    funArr_.clear();
    ObjectJS_.clear();
    // A declaration without a usable name adds nothing at all. Any stand-in
    // expression here could join the line before or after it into a call
    // (two parenthesised stand-ins in a row read as one calling the other)
    // and one thrown error in this text costs the page every later stub.
    if (stubs) {
      resultJS_ += "\n";
      resultJS_ += *stubs;
    }
  }
}

void PluginParser::appendCharacters(std::string_view chunk) {
  pendingCharacters_.append(chunk);
}

void PluginParser::flushCharacters() {
  // Indentation of one tab after a line break is layout, not content.
  if (!pendingCharacters_.empty() && pendingCharacters_ != "\n\t") {
    elementText_ += pendingCharacters_;
  }
  pendingCharacters_.clear();
}

std::optional<std::string> PluginParser::compentJS(std::string_view name,
                                                   const std::vector<std::string>& methods,
                                                   std::string_view propertyLine) {
  if (!isScriptIdentifier(name)) {
    return std::nullopt;
  }
  const std::string object(name);
  std::string js = "window." + object + "={};\n";
  if (propertyLine.size() > 1) {
    js += propertyLine;
  }
  for (const auto& method : methods) {
    if (!isScriptIdentifier(method)) {
      continue;
    }
    js += object + "." + method + "=function(){zod.exec('" + object + "." + method +
          "/'+zodJoin(arguments));};\n";
  }
  return js;
}

}  // namespace corvane
