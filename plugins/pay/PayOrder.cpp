/*
 * Builds the text of a payment order, wraps it in the address that launches the payment app, and
 * takes the app's answer apart again. On the way out, orderText gives the text to sign,
 * signedOrder appends the signature, and launchAddress packs the result as JSON into an escaped
 * query. On the way back, parseReturnUrl undoes the escaping and fills a PayReturn. The functions
 * share no state and verify nothing: they only split signed text from signature for a later check.
 */
#include "plugins/pay/PayOrder.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/BUtility.h"
#include "base/UrlParts.h"

namespace corvane::pay {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Only the ends of the whole text are trimmed; blanks around an inner ";" stay part of the entry.
std::optional<AliPayInfo> parsePayConfig(std::string_view text) {
  text = trimmed(text);
  std::vector<std::string> values;
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view entry = text.substr(0, end);
    const std::size_t equals = entry.find('=');
    // "\x01" marks an entry without "=", which keeps it apart from "name=", a valid entry with an
    // empty value. Cutting at the first "=" preserves Base64 padding: "k=QUI=" gives "QUI=".
    values.push_back(equals == std::string_view::npos ? std::string("\x01")
                                                      : std::string(entry.substr(equals + 1)));
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  if (values.size() < 5) {
    return std::nullopt;
  }
  // Only the first five entries are checked, so a ";" after the fifth, which adds a sixth marked
  // entry, does no harm.
  for (std::size_t i = 0; i < 5; ++i) {
    if (values[i] == "\x01") {
      return std::nullopt;
    }
  }
  return AliPayInfo{values[0], values[1], values[2], values[3], values[4]};
}

std::string orderText(const AliPayInfo& info, const std::string& tradeNo,
                      const std::string& subject, const std::string& body,
                      const std::string& totalFee) {
  return "partner=\"" + info.partner + "\"&seller=\"" + info.seller + "\"&out_trade_no=\"" +
         tradeNo + "\"&subject=\"" + subject + "\"&body=\"" + body + "\"&total_fee=\"" + totalFee +
         "\"&notify_url=\"" + info.notifyUrl + "\"";
}

std::string signedOrder(const std::string& order, const std::string& signature) {
  return order + "&sign=\"" + signature + "\"&sign_type=\"RSA\"";
}

std::string percentEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // The unsigned copy keeps both hex indexes within 0 to 15; a byte such as 0xE6 could be
    // negative as a plain char. It comes out as "%E6".
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::string launchAddress(const std::string& signedOrderText, const std::string& scheme) {
  const nlohmann::json request = {
      {"dataString", signedOrderText},
      {"fromAppUrlScheme", scheme},
      {"requestType", "SafePay"},
  };
  // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw. A
  // signature that is already escaped gets escaped once more, "%2B" becoming "%252B", so a single
  // decoding restores the signed order exactly.
  return std::string(kPayAppLaunchAddress) + "?" +
         percentEscape(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// For key "sign" in xsign="a"&sign="b", the match at 1 follows "x" and is skipped, and the match
// at 10 follows "&" and gives b. A value without its closing quote counts as absent.
std::string quotedField(std::string_view text, std::string_view key) {
  const std::string marker = std::string(key) + "=\"";
  std::size_t at = text.find(marker);
  // A key must start the text or follow "&" ("sign=" is not "xsign=").
  while (at != std::string_view::npos && at != 0 && text[at - 1] != '&') {
    at = text.find(marker, at + 1);
  }
  if (at == std::string_view::npos) {
    return {};
  }
  const std::size_t start = at + marker.size();
  const std::size_t end = text.find('"', start);
  return end == std::string_view::npos ? std::string()
                                       : std::string(text.substr(start, end - start));
}

std::optional<PayReturn> parseReturnUrl(const std::string& url) {
  const base::UrlParts parts = base::parseUrl(url);
  if (!parts.host || *parts.host != "safepay") {
    return std::nullopt;
  }
  PayReturn answer;
  const std::size_t question = url.find('?');
  const std::string query =
      question == std::string::npos ? std::string() : url.substr(question + 1);
  // Failed unescaping becomes empty text, which parses to a discarded value without throwing. The
  // answer then keeps its defaults: status code 0 and the preset message.
  const auto decoded = BUtility::unescapePercent(query);
  const auto json = nlohmann::json::parse(decoded.value_or(""), nullptr, false);
  if (!json.is_object() || !json.contains("memo") || !json["memo"].is_object()) {
    return answer;
  }
  const auto& memo = json["memo"];
  // Reads a memo field as text whether it came as a string or not, so 9000 and "9000" both give
  // "9000". The contains check must come first, because operator[] on a const json object requires
  // the key to exist.
  const auto text = [&](const char* key) {
    if (!memo.contains(key)) {
      return std::string();
    }
    return memo[key].is_string() ? memo[key].get<std::string>() : memo[key].dump();
  };
  const std::string status = text("ResultStatus");
  // std::stoi throws on text that is no number or does not fit an int; both end as 0, which is not
  // a success.
  try {
    answer.statusCode = status.empty() ? 0 : std::stoi(status);
  } catch (...) {
    answer.statusCode = 0;
  }
  answer.statusMessage = text("memo");
  answer.result = text("result");
  // The result is split only for a success. For a="1"&sign_type="RSA"&sign="QQ==" the signed text
  // is a="1", the type RSA and the signature QQ==. A missing piece leaves its field empty, and an
  // empty signature cannot verify.
  if (answer.statusCode == kPaySucceeded) {
    const std::string signTypeMarker = "&sign_type=\"";
    const std::size_t typeAt = answer.result.find(signTypeMarker);
    if (typeAt != std::string::npos) {
      answer.signedText = answer.result.substr(0, typeAt);
      const std::size_t typeStart = typeAt + signTypeMarker.size();
      const std::size_t typeEnd = answer.result.find('"', typeStart);
      if (typeEnd != std::string::npos) {
        answer.signType = answer.result.substr(typeStart, typeEnd - typeStart);
      }
      if (!answer.signType.empty()) {
        // The search starts behind the type's closing quote, so the signature is expected after
        // the type. The 6 below is the length of sign=" with its quote.
        const std::size_t signAt = answer.result.find("sign=\"", typeEnd);
        if (signAt != std::string::npos) {
          const std::size_t signStart = signAt + 6;
          const std::size_t signEnd = answer.result.find('"', signStart);
          if (signEnd != std::string::npos) {
            answer.signature = answer.result.substr(signStart, signEnd - signStart);
          }
        }
      }
    }
  }
  return answer;
}

}  // namespace corvane::pay
