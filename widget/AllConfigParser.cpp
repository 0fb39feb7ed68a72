#include "widget/AllConfigParser.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/DebugLog.h"
#include "widget/ConfigFetch.h"

namespace corvane {

namespace {

// Separates a namespace URI from the local name in the names expat reports;
// it cannot occur in either.
constexpr char kNamespaceSeparator = ' ';

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Expat reports "uri local prefix" for prefixed names and "uri local" for
// names in a default namespace (XML_SetReturnNSTriplet).
struct ExpandedName {
  std::string_view local;
  std::string_view prefix;
};

ExpandedName expandName(const char* reported) {
  std::string_view rest(reported);
  const auto first = rest.find(kNamespaceSeparator);
  if (first == std::string_view::npos) {
    return {rest, {}};
  }
  rest.remove_prefix(first + 1);
  const auto second = rest.find(kNamespaceSeparator);
  if (second == std::string_view::npos) {
    return {rest, {}};
  }
  return {rest.substr(0, second), rest.substr(second + 1)};
}

// Elements are known by their local name whatever their namespace.
std::string_view localName(const char* reported) {
  return expandName(reported).local;
}

// Attributes are matched by their exact name, so a prefixed "x:src" must
// not pass for "src".
std::string attributeName(const char* reported) {
  const ExpandedName name = expandName(reported);
  if (name.prefix.empty()) {
    return std::string(name.local);
  }
  return std::string(name.prefix) + ":" + std::string(name.local);
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The elements whose attributes are kept whole.
constexpr std::array<std::string_view, 4> kAttributeElements = {"author", "license", "icon",
                                                                "content"};
// The elements whose text is kept, under these spellings.
constexpr std::array<std::string_view, 8> kTextElements = {
    "name",      "description", "obfuscation", "logServerIp",
    "updateUrl", "showMySpace", "orientation", "preload"};

ConfigDict attributeMap(const char** attributes) {
  ConfigDict map = ConfigDict::object();
  for (const char** pair = attributes; pair[0] != nullptr; pair += 2) {
    map[attributeName(pair[0])] = pair[1];
  }
  return map;
}

// The "widget" element's identity attributes; of two spellings the
// lower-case one is read last and wins.
ConfigDict widgetIdentity(const ConfigDict& attributes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSources = {{
      {"appId", "appId"},
      {"appid", "appId"},
      {"version", "version"},
      {"channelCode", "channelCode"},
      {"channelcode", "channelCode"},
  }};
  ConfigDict identity = ConfigDict::object();
  for (const auto& [attribute, key] : kSources) {
    const auto found = attributes.find(attribute);
    if (found != attributes.end()) {
      identity[std::string(key)] = *found;
    }
  }
  return identity;
}

}  // namespace

// Handlers receive the parser itself (XML_UseParserAsHandlerArg), so the
// entity guard can stop it; the AllConfigParser is its user data.
struct ConfigParserEvents {
  static AllConfigParser& owner(void* parser) {
    return *static_cast<AllConfigParser*>(XML_GetUserData(static_cast<XML_Parser>(parser)));
  }
  static void start(void* parser, const XML_Char* name, const XML_Char** attributes) {
    owner(parser).startElement(name, attributes);
  }
  static void end(void* parser, const XML_Char* name) { owner(parser).endElement(name); }
  static void characters(void* parser, const XML_Char* text, int length) {
    owner(parser).characters(std::string_view(text, static_cast<std::size_t>(length)));
  }
  // Any entity declaration, internal or external, general or parameter,
  // ends the parse before the entity can be used.
  static void entityDeclared(void* parser, const XML_Char*, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
  }
};

std::optional<ConfigDict> AllConfigParser::initwithReqData(const std::string& source) {
  std::optional<std::string> content;
  if (source.starts_with("http://")) {
    content = fetchHttpSynchronously(source);
  } else {
    std::error_code error;
    if (std::filesystem::is_regular_file(source, error)) {
      content = base::readWholeFile(source);
    }
  }
  if (!content) {
    mSucceeded = false;
    return std::nullopt;
  }
  return parseData(*content);
}

ConfigDict AllConfigParser::parseData(std::string_view xml) {
  mResult = ConfigDict::object();
  mText.clear();
  mRun.clear();
  mSucceeded = false;

  ParserPtr parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) {
    return mResult;
  }
  XML_SetUserData(parser.get(), this);
  XML_UseParserAsHandlerArg(parser.get());
  XML_SetReturnNSTriplet(parser.get(), XML_TRUE);
  XML_SetElementHandler(parser.get(), &ConfigParserEvents::start, &ConfigParserEvents::end);
  XML_SetCharacterDataHandler(parser.get(), &ConfigParserEvents::characters);
  XML_SetEntityDeclHandler(parser.get(), &ConfigParserEvents::entityDeclared);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return mResult;
  }
  mSucceeded =
      XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  ZDNSLog(mSucceeded ? "[XMLparser success]" : "[XMLparser failed]");
  return mResult;
}

void AllConfigParser::flushRun() {
  if (mRun != "\n\t") {
    mText += mRun;
  }
  mRun.clear();
}

void AllConfigParser::startElement(const char* qualifiedName, const char** attributes) {
  flushRun();
  const std::string_view name = localName(qualifiedName);
  if (sameNameIgnoringCase(name, "widget")) {
    if (attributes[0] != nullptr) {
      mResult["widget"] = widgetIdentity(attributeMap(attributes));
    }
  } else if (sameNameIgnoringCase(name, "preference")) {
    addPreference(attributeMap(attributes));
  } else if (sameNameIgnoringCase(name, "access")) {
    // A widget may list several origins; each element adds one.
    ConfigDict& list = mResult["access"];
    if (!list.is_array()) {
      list = ConfigDict::array();
    }
    list.push_back(attributeMap(attributes));
  } else {
    for (const std::string_view element : kAttributeElements) {
      if (sameNameIgnoringCase(name, element)) {
        mResult[std::string(element)] = attributeMap(attributes);
      }
    }
  }
  mText.clear();
}

void AllConfigParser::addPreference(const ConfigDict& attributes) {
  const auto name = attributes.find("name");
  const auto value = attributes.find("value");
  if (name == attributes.end() || value == attributes.end()) {
    return;
  }
  // A later preference of the same name wins, as a later element of the
  // same name does everywhere else in the file.
  mResult["preferences"][name->get<std::string>()] = value->get<std::string>();
}

void AllConfigParser::endElement(const char* qualifiedName) {
  flushRun();
  const std::string_view name = localName(qualifiedName);
  if (sameNameIgnoringCase(name, "author")) {
    auto author = mResult.find("author");
    if (author != mResult.end() && author->is_object()) {
      (*author)["name"] = mText;
    } else {
      mResult["author"] = mText;
    }
    return;
  }
  for (const std::string_view element : kTextElements) {
    if (sameNameIgnoringCase(name, element)) {
      mResult[std::string(element)] = mText;
    }
  }
}

void AllConfigParser::characters(std::string_view piece) {
  mRun.append(piece);
}

}  // namespace corvane
