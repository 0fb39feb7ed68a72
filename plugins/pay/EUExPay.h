#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/pay/PaymentCenter.h"

namespace corvane {

// zodPay: signs an order with the merchant's key and hands it to the
// payment app; the app's signed answer comes back through the application's
// address and is told to this page.
class EUExPay : public EUExPlugin<EUExPay>, public pay::PaymentListener {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExPay() override;

  static const MethodTable& methodTable();

  // (partner, seller, private key, public key, notification address).
  void setPayInfo(const std::vector<std::string>& args);
  // (order number, goods name, goods description, total price) →
  // onStatus 1 when the payment app took the order, 3 when it cannot.
  void pay(const std::vector<std::string>& args);

  void payReturned(int status, const std::string& message) override;

  // The scheme of the application's own addresses for a widget.
  static std::string urlSchemeFor(const std::string& appId);

 private:
  void reportStatus(int status, const std::string& text);
  void askToInstall();
  std::optional<pay::AliPayInfo> credentials();

  // Outlives nothing: callbacks of the platform check it before they touch
  // this plugin.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
