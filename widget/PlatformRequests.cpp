/*
 * Prepares requests to the registration server and interprets its start-up report. Signing and
 * address building are independent helpers that keep no state. A report is parsed by expat
 * callbacks sharing one state object, which gathers attributes and switch texts apart; they are
 * merged only once the whole body has parsed. The merged map is then reduced to the my-space bits.
 */
#include "widget/PlatformRequests.h"

#include <expat.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace corvane {

std::string md5Str(const std::string& imei, const std::string& corvaneId, const std::string& appId,
                   const std::string& ver, const std::string& channelCode,
                   const RegistrationSalts& salts) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  // This order is part of the signature: swapping two pieces gives a different digest.
  for (const std::string* piece : {&imei, &salts[0], &corvaneId, &salts[1], &appId, &salts[2], &ver,
                                   &salts[3], &channelCode}) {
    EVP_DigestUpdate(context.get(), piece->data(), piece->size());
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

namespace {

std::string escapeQueryValue(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 0x7F positive, so the shift yields an index of 0-15. A
  // space (0x20) becomes "%20".
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '*';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string registrationAddress(
    std::string_view base, std::string_view path,
    const std::initializer_list<std::pair<const char*, std::string>>& values) {
  std::string address(base);
  while (!address.empty() && address.back() == '/')
    address.pop_back();
  address += path;
  char separator = '?';
  for (const auto& [name, value] : values) {
    address += separator;
    address += name;
    address += '=';
    address += escapeQueryValue(value);
    separator = '&';
  }
  return address;
}

namespace {

struct ReportState {
  StartupReportReply attributes;
  std::map<std::string, std::string> texts;
  // A child element replaces this name and its end clears it, so a switch that contains another
  // element records no text.
  std::string current;  // the element whose text is gathered, if one of ours
  std::string text;
};

bool isSwitch(const std::string& name) {
  return name == "mySpaceStatus" || name == "mySpaceMoreApp" || name == "widgetAdStatus";
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ReportState*>(data);
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    state->attributes[attributes[i]] = attributes[i + 1];
  }
  state->current = name;
  state->text.clear();
}

void XMLCALL endElement(void* data, const XML_Char* name) {
  auto* state = static_cast<ReportState*>(data);
  // The first text of a switch wins, unlike attributes, where a later one replaces an earlier one.
  if (state->current == name && isSwitch(state->current) && !state->texts.count(state->current)) {
    std::string text = state->text;
    // The servers indent with a line feed and a tab; that piece is layout.
    if (text == "\n\t")
      text.clear();
    state->texts[state->current] = text;
  }
  state->current.clear();
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ReportState*>(data);
  // Expat may deliver one text in several pieces, so they are appended until the element ends.
  if (!state->current.empty())
    state->text.append(text, static_cast<std::size_t>(length));
}

}  // namespace

StartupReportReply parseStartupReport(std::string_view body) {
  if (body.empty())
    return {};
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                      &XML_ParserFree);
  ReportState state;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), characters);
  // A malformed body discards even the values gathered before the error.
  if (XML_Parse(parser.get(), body.data(), static_cast<int>(body.size()), XML_TRUE) ==
      XML_STATUS_ERROR) {
    return {};
  }
  StartupReportReply reply = std::move(state.attributes);
  // Text overrides an attribute of the same name: mySpaceStatus="0" on some element and a
  // mySpaceStatus element holding 1 give "1".
  for (auto& [name, text] : state.texts)
    reply[name] = text;
  return reply;
}

std::optional<int> mySpaceValue(const StartupReportReply& reply) {
  const auto status = reply.find("mySpaceStatus");
  const auto moreApp = reply.find("mySpaceMoreApp");
  if (status == reply.end() || moreApp == reply.end())
    return std::nullopt;
  // Text that is not a number, or is out of range, counts as 0, the same as switched off.
  const auto asInt = [](const std::string& text) {
    try {
      return std::stoi(text);
    } catch (...) {
      return 0;
    }
  };
  // Only the number 1 switches a bit on: "1" and "0" give 1, "0" and "1" give 2, "1" and "1" give
  // 3.
  int value = 0;
  if (asInt(status->second) == 1)
    value |= 1;
  if (asInt(moreApp->second) == 1)
    value |= 2;
  return value;
}

}  // namespace corvane
