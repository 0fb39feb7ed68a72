#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::pay {

// A merchant's credentials.
struct AliPayInfo {
  std::string partner;
  std::string seller;
  std::string rsaPrivate;  // the merchant's key: signs orders
  std::string rsaPublic;   // the payment service's key: verifies results
  std::string notifyUrl;
};

// The five ";"-separated "name=value" entries of a widget's payConfig.txt
// (only the position counts; the value is everything after the first "=").
// Absent with fewer than five entries or an entry without "=".
std::optional<AliPayInfo> parsePayConfig(std::string_view text);

// The order text handed to the payment app, before its signature.
std::string orderText(const AliPayInfo& info, const std::string& tradeNo,
                      const std::string& subject, const std::string& body,
                      const std::string& totalFee);

// The signed order string: order, signature (already escaped) and type.
std::string signedOrder(const std::string& order, const std::string& signature);

// The address that opens the payment app with a signed order; the app
// answers through `scheme`://safepay/.
std::string launchAddress(const std::string& signedOrderText, const std::string& scheme);
// Where the payment app is launched: the provider's published address.
inline constexpr const char* kPayAppLaunchAddress = "corvanepay://pay/";
// The payment app's page in the software centre.
inline constexpr const char* kPayAppStorePage = "appstream://org.corvane.PaySimulator";

// What the payment app answered, read from the address it returned by.
struct PayReturn {
  int statusCode = 0;
  std::string statusMessage = "未知错误。";
  std::string result;      // the whole result text
  std::string signedText;  // the part the signature covers
  std::string signType;
  std::string signature;
};
// Absent when `url`'s host is not "safepay".
std::optional<PayReturn> parseReturnUrl(const std::string& url);

// The value of `key="…"` in an order or result text; empty when absent.
std::string quotedField(std::string_view text, std::string_view key);

// The payment app's status code of a success.
inline constexpr int kPaySucceeded = 9000;

// Every byte outside the unreserved set as "%XX".
std::string percentEscape(std::string_view text);

}  // namespace corvane::pay
