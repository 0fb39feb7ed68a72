#pragma once

#include <map>
#include <optional>
#include <string>

#include "plugins/pay/PayOrder.h"

namespace corvane::pay {

// Who hears how its payment ended.
class PaymentListener {
 public:
  virtual ~PaymentListener() = default;
  virtual void payReturned(int status, const std::string& message) = 0;
};

// The engine's payments: the credentials widgets set, and the one order
// handed to the payment app and not answered yet. A result from the
// payment app counts only for that order, and only once, and its outcome
// goes to the page that paid.
class PaymentCenter {
 public:
  static PaymentCenter& shared();

  // Credentials set by a widget's page, per widget (app id).
  void setPayInfo(const std::string& appId, AliPayInfo info);
  std::optional<AliPayInfo> payInfo(const std::string& appId) const;

  // `payer` waits for the answer to order `tradeNo`, whose results the
  // payment service signs for `servicePublicKey`. Replaces any order that
  // was waiting.
  void startOrder(PaymentListener* payer, const std::string& tradeNo,
                  const std::string& servicePublicKey);
  // The payer goes (or gave up): its order no longer waits.
  void forget(PaymentListener* payer);
  bool orderWaiting() const { return payer_ != nullptr; }

  // The return path of the payment app. False when `url` is no payment
  // answer. A payment answer for no waiting order, for another order, or a
  // second answer for the same order is ignored (true, nothing told).
  bool handleReturn(const std::string& url);

  // Status codes the page gets.
  static constexpr int kPaid = 0;
  static constexpr int kFailed = 2;
  static constexpr int kImpossible = 3;

 private:
  std::map<std::string, AliPayInfo> infos_;
  PaymentListener* payer_ = nullptr;
  std::string tradeNo_;
  std::string publicKey_;
};

}  // namespace corvane::pay
