/*
 * Builds a signed payment order, opens it as an address in an external application and reports the
 * progress to the page as script calls. pay() takes the credentials from the shared PaymentCenter
 * or the widget's own file, signs the order text, registers the order and then launches the
 * address. Callbacks that may outlive the plugin hold a copy of alive_ and test it before touching
 * the object. The destructor clears that flag and withdraws the plugin from the center.
 */
#include "plugins/pay/EUExPay.h"

#include <algorithm>
#include <cctype>

#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "base/DesktopId.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/pay/PaySigner.h"

namespace corvane {
namespace {

constexpr const char* kPaying = "支付中";
constexpr const char* kIncomplete = "支付插件不完整";

// Falls back to the text as given when it cannot be unescaped.
std::string decoded(const std::string& text) {
  return BUtility::unescapePercent(text).value_or(text);
}

}  // namespace

EUExPay::~EUExPay() {
  *alive_ = false;
  pay::PaymentCenter::shared().forget(this);
}

const EUExPay::MethodTable& EUExPay::methodTable() {
  static const MethodTable table{
      {"setPayInfo", &EUExPay::setPayInfo},
      {"pay", &EUExPay::pay},
  };
  return table;
}

// An id of "Org.My_App" gives "org.my-app". This must match the scheme the desktop entry
// registers, or the answer would not find its way back to the application.
std::string EUExPay::urlSchemeFor(const std::string& appId) {
  // The scheme the application's desktop entry registers: its desktop id
  // in lower case, "_" made "-".
  std::string scheme = base::desktopIdForAppId(appId);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::replace(scheme.begin(), scheme.end(), '_', '-');
  return scheme;
}

void EUExPay::setPayInfo(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  // Stored under the widget's application id, so credentials() finds it for any page of the same
  // widget.
  pay::PaymentCenter::shared().setPayInfo(
      meBrwView()->widgetAppId().value_or(""),
      pay::AliPayInfo{arg(args, 0), arg(args, 1), arg(args, 2), arg(args, 3), arg(args, 4)});
}

// Values set by setPayInfo win over the file. The caller must have checked meBrwView(), which is
// used here without a test.
std::optional<pay::AliPayInfo> EUExPay::credentials() {
  const std::string appId = meBrwView()->widgetAppId().value_or("");
  if (auto set = pay::PaymentCenter::shared().payInfo(appId)) {
    return set;
  }
  // The widget's own file: wgtRes/payConfig.txt of its resources.
  const auto path = absPath("res://payConfig.txt", base::PathAccess::Read);
  if (!path) {
    return std::nullopt;
  }
  const auto text = base::readWholeFile(*path);
  if (!text) {
    return std::nullopt;
  }
  return pay::parsePayConfig(*text);
}

void EUExPay::pay(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::optional<pay::AliPayInfo> info = credentials();
  // An empty partner or seller ends the payment before anything is signed or registered.
  if (!info || info->partner.empty() || info->seller.empty()) {
    reportStatus(pay::PaymentCenter::kImpossible, kIncomplete);
    return;
  }
  const std::string tradeNo = arg(args, 0);
  // The second and third arguments arrive percent-encoded and are decoded before signing; the
  // trade number and the fourth go in as given.
  const std::string order =
      pay::orderText(*info, tradeNo, decoded(arg(args, 1)), decoded(arg(args, 2)), arg(args, 3));
  // The signature covers exactly this order text, so any change to it must come before this line.
  const std::optional<std::string> signature = pay::signText(order, info->rsaPrivate);
  if (!signature) {
    reportStatus(pay::PaymentCenter::kImpossible, kIncomplete);
    return;
  }
  const std::string scheme = urlSchemeFor(meBrwView()->widgetAppId().value_or(""));
  const std::string address = pay::launchAddress(pay::signedOrder(order, *signature), scheme);
  // The order waits from now on: the answer may come back quickly.
  pay::PaymentCenter::shared().startOrder(this, tradeNo, info->rsaPublic);
  meBrwView()->platform().openExternalUri(
      address, [this, alive = alive_](std::optional<std::string> failure) {
        // The flag comes first: once the plugin is gone, even reading a member through the
        // captured pointer would be invalid.
        if (!*alive) {
          return;
        }
        if (failure) {
          // The order was registered before the launch, so a failed launch must take it back.
          pay::PaymentCenter::shared().forget(this);
          askToInstall();
          reportStatus(pay::PaymentCenter::kImpossible, kIncomplete);
          return;
        }
        reportStatus(1, kPaying);
      });
}

// Buttons count from 0 in the order listed: 1 is "确定" and opens the store page, any other index
// reports kFailed. This comes on top of the kImpossible that pay() reports for the failed launch.
void EUExPay::askToInstall() {
  platform::AlertUi* alerts = meBrwView()->platform().alerts();
  if (alerts == nullptr) {
    return;
  }
  alerts->show("提示", "您还没有安装支付宝的客户端，请先装", {"取消", "确定"},
               [this, alive = alive_](size_t index) {
                 if (!*alive) {
                   return;
                 }
                 if (index == 1) {
                   meBrwView()->platform().openExternalUri(pay::kPayAppStorePage);
                 } else {
                   reportStatus(pay::PaymentCenter::kFailed, "用户中途取消");
                 }
               });
}

// The text goes inside single quotes in the script, so it passes through getTransferredString
// first; if that yields nothing, the page gets the status with an empty text.
void EUExPay::reportStatus(int status, const std::string& text) {
  evaluateInView("if(zodPay.onStatus!=null){zodPay.onStatus(" + std::to_string(status) + ",'" +
                 BUtility::getTransferredString(text).value_or("") + "')}");
}

void EUExPay::payReturned(int status, const std::string& message) {
  evaluateInView("if(zodPay.onStatus!=null){zodPay.onStatus(" + std::to_string(status) + ",'" +
                 BUtility::getTransferredString(message).value_or("") + "');}");
}

}  // namespace corvane
