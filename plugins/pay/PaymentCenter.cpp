/*
 * Keeps payment credentials per widget and matches the payment app's answer to the single order
 * that waits. startOrder records listener, order number and key; handleReturn parses the answer,
 * checks it against them, clears the order and then tells the listener. The listener is a plain
 * pointer that is not owned, so it must be forgotten before it is destroyed.
 */
#include "plugins/pay/PaymentCenter.h"

#include "base/DebugLog.h"
#include "plugins/pay/PaySigner.h"

namespace corvane::pay {

PaymentCenter& PaymentCenter::shared() {
  static PaymentCenter center;
  return center;
}

void PaymentCenter::setPayInfo(const std::string& appId, AliPayInfo info) {
  infos_[appId] = std::move(info);
}

std::optional<AliPayInfo> PaymentCenter::payInfo(const std::string& appId) const {
  auto it = infos_.find(appId);
  if (it == infos_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void PaymentCenter::startOrder(PaymentListener* payer, const std::string& tradeNo,
                               const std::string& servicePublicKey) {
  payer_ = payer;
  tradeNo_ = tradeNo;
  publicKey_ = servicePublicKey;
}

// Does nothing for a payer that is not the waiting one, so a page that goes away cannot drop
// another page's order.
void PaymentCenter::forget(PaymentListener* payer) {
  if (payer_ == payer) {
    payer_ = nullptr;
    tradeNo_.clear();
    publicKey_.clear();
  }
}

bool PaymentCenter::handleReturn(const std::string& url) {
  const std::optional<PayReturn> answer = parseReturnUrl(url);
  if (!answer) {
    return false;
  }
  if (payer_ == nullptr) {
    ZDNSLog("payment answer without a waiting order ignored");
    return true;
  }
  // A result that names an order names the waiting one, or it is not ours.
  const std::string named = quotedField(answer->result, "out_trade_no");
  // An answer without an order number passes here, so a failure that names no order still reaches
  // the payer. A success must name the order, as checked below.
  if (!named.empty() && named != tradeNo_) {
    ZDNSLog("payment answer for another order ignored");
    return true;
  }
  int status = kFailed;
  if (answer->statusCode == kPaySucceeded) {
    // Success counts only when the service signed it, for this very order.
    const bool verified = !publicKey_.empty() && named == tradeNo_ &&
                          verifyText(answer->signedText, answer->signature, publicKey_);
    if (publicKey_.empty()) {
      ZDNSLog("公钥为空");
    }
    status = verified ? kPaid : kImpossible;
  }
  // The order is cleared before the call, so a new order started from inside payReturned is not
  // wiped afterwards.
  PaymentListener* payer = payer_;
  forget(payer);
  payer->payReturned(status, answer->statusMessage);
  return true;
}

}  // namespace corvane::pay
