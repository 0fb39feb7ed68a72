#pragma once

#include <optional>
#include <string>

namespace corvane {

// What the payment module makes of an address the application was opened with.
struct PaymentResult {
  int statusCode = 0;
  std::string resultString;   // the signed part of the answer
  std::string signature;      // Base64 signature over resultString
  std::string statusMessage;  // shown to the page
};

// The payment module's side of opening the application by address.
class PaymentUrlHandler {
 public:
  virtual ~PaymentUrlHandler() = default;
  // Absent when the address is not a payment answer.
  virtual std::optional<PaymentResult> parse(const std::string& url) = 0;
  // The key that verifies payment answers; absent when none is configured.
  virtual std::optional<std::string> getPayPublicRsaKey() = 0;
  virtual bool verify(const std::string& data, const std::string& signature,
                      const std::string& publicKey) = 0;
};

}  // namespace corvane
