/*
 * Builds the request that asks a widget's update address about a newer version, fetches the answer
 * and flattens its XML into one map. When no usable address or reply is available, the result is
 * absent; otherwise status and body go to the parser whatever the status says. The expat callbacks
 * share one collector through the user-data pointer, and because the map is flat, a later element
 * or attribute replaces an earlier one of the same name.
 */
#include "widget/WgtUpdate.h"

#include <expat.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "widget/ConfigFetch.h"

namespace corvane {

namespace {

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Text that is only layout between elements carries no value.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

struct ReplyCollector {
  UpdateReply values;
  // The text gathered so far by each open element, innermost last.
  std::vector<std::string> open;

  static void start(void* data, const XML_Char*, const XML_Char** attributes) {
    auto& self = *static_cast<ReplyCollector*>(data);
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
      self.values[pair[0]] = pair[1];
    }
    self.open.emplace_back();
  }

  // Keeps only the element's own text, as each open element has its own buffer: for an "a" holding
  // 1, a child "b" with 2, then 3, the map gets b = "2" first and a = "13" after it.
  static void end(void* data, const XML_Char* name) {
    auto& self = *static_cast<ReplyCollector*>(data);
    if (self.open.empty()) {
      return;
    }
    std::string text = std::move(self.open.back());
    self.open.pop_back();
    if (!isBlank(text)) {
      self.values[name] = std::move(text);
    }
  }

  // Expat may deliver one run of text in several calls, so each piece is appended.
  static void characters(void* data, const XML_Char* text, int length) {
    auto& self = *static_cast<ReplyCollector*>(data);
    if (!self.open.empty()) {
      self.open.back().append(text, static_cast<std::size_t>(length));
    }
  }
};

}  // namespace

UpdateReply UpdateParser::parse(long status, std::string_view body) {
  ReplyCollector collector;
  if (!body.empty()) {
    ParserPtr parser(XML_ParserCreate("UTF-8"));
    if (parser) {
      XML_SetUserData(parser.get(), &collector);
      XML_SetElementHandler(parser.get(), &ReplyCollector::start, &ReplyCollector::end);
      XML_SetCharacterDataHandler(parser.get(), &ReplyCollector::characters);
      if (XML_Parse(parser.get(), body.data(), static_cast<int>(body.size()), XML_TRUE) ==
          XML_STATUS_ERROR) {
        // A body that is not XML says nothing about an update.
        collector.values.clear();
      }
    }
  }
  // Written last, so that neither the clearing after a parse error nor a "statusCode" in the reply
  // itself displaces the HTTP status.
  collector.values["statusCode"] = std::to_string(status);
  return std::move(collector.values);
}

std::optional<std::string> updateRequestAddress(const WWidget& widget) {
  if (!widget.appId || !widget.ver || !widget.updateUrl) {
    return std::nullopt;
  }
  const std::string& base = *widget.updateUrl;
  const char joiner = base.find('?') == std::string::npos ? '?' : '&';
  return base + joiner + "appId=" + *widget.appId + "&ver=" + *widget.ver + "&platform=0";
}

std::optional<UpdateReply> wgtUpdate(const WWidget& widget, std::stop_token stop) {
  auto address = updateRequestAddress(widget);
  if (!address || !address->starts_with("http://")) {
    return std::nullopt;
  }
  auto reply = fetchHttpReply(*address, std::move(stop));
  if (!reply) {
    return std::nullopt;
  }
  return UpdateParser::parse(reply->status, reply->body);
}

}  // namespace corvane
