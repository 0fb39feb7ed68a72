#include "app/WidgetCheck.h"

#include <expat.h>

#include <cctype>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>

#include "base/AtomicFile.h"
#include "widget/WidgetConfig.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

struct Outline {
  std::optional<std::string> fault;  // the parser's reason with its place
  std::string rootElement;
};

// Reads only as far as the author needs: whether the document is well
// formed and what its root element is. The engine's own reader keeps what
// it read before a fault, so a broken file would otherwise start a widget
// with half a record and no word about it.
Outline outlineOf(const std::string& xml) {
  Outline outline;
  ParserPtr parser(XML_ParserCreate(nullptr));
  XML_SetUserData(parser.get(), &outline.rootElement);
  XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char* name, const XML_Char**) {
    auto* root = static_cast<std::string*>(data);
    if (root->empty()) {
      *root = name;
    }
  });
  if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) ==
      XML_STATUS_ERROR) {
    outline.fault = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                    std::to_string(XML_GetCurrentColumnNumber(parser.get()) + 1);
  }
  return outline;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> startPageOf(const ConfigDict& config) {
  const auto content = config.find("content");
  if (content == config.end() || !content->is_object()) {
    return std::nullopt;
  }
  const auto src = content->find("src");
  if (src == content->end() || !src->is_string() || src->get<std::string>().empty()) {
    return std::nullopt;
  }
  return src->get<std::string>();
}

}  // namespace

std::vector<std::string> widgetFolderProblems(const fs::path& widgetFolder) {
  const fs::path configFile = widgetFolder / "config.xml";
  const auto text = base::readWholeFile(configFile);
  if (!text) {
    return {"the widget folder " + widgetFolder.string() + " has no readable config.xml"};
  }
  const Outline outline = outlineOf(*text);
  if (outline.fault) {
    return {"config.xml is not well-formed XML: " + *outline.fault + " (" + configFile.string() +
            ")"};
  }
  if (!equalsIgnoringCase(outline.rootElement, "widget")) {
    return {"config.xml must have <widget> as its root element, not <" + outline.rootElement +
            "> (" + configFile.string() + ")"};
  }
  const auto config = wgtParameters(configFile.string());
  const auto startPage = config ? startPageOf(*config) : std::nullopt;
  if (!startPage) {
    return {"config.xml names no start page: add <content src=\"index.html\"/> inside <widget> (" +
            configFile.string() + ")"};
  }
  if (startPage->starts_with("http://") || startPage->starts_with("https://")) {
    return {};
  }
  // "#" stands for the usual start page; otherwise only the file part names
  // something in the folder.
  const std::string file =
      *startPage == "#" ? "index.html" : startPage->substr(0, startPage->find_first_of("?#"));
  std::error_code error;
  if (!fs::is_regular_file(widgetFolder / file, error)) {
    return {"the start page \"" + *startPage +
            "\" that config.xml names (<content src>) is not in " + widgetFolder.string()};
  }
  return {};
}

}  // namespace corvane
