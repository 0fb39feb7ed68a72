// zodPay: signing and verifying, the order and answer formats, the one
// order that waits, and the plugin as a page sees it.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BUtility.h"
#include "plugins/pay/EUExPay.h"
#include "plugins/pay/PayOrder.h"
#include "plugins/pay/PaySigner.h"
#include "plugins/pay/PaymentCenter.h"
#include "support/PluginHarness.h"

namespace corvane::pay {
namespace {

// The Base64 body of a PEM text, marker lines left out.
std::string pemBody(const std::string& pem) {
  // Copies line by line and keeps a line break after each, so a marker line, "AB" and another
  // marker line give "AB\n".
  std::string body;
  size_t at = 0;
  while (at < pem.size()) {
    size_t end = pem.find('\n', at);
    // A last line without a line break runs to the end of the text; at then lands beyond the size
    // and the loop ends.
    if (end == std::string::npos)
      end = pem.size();
    const std::string line = pem.substr(at, end - at);
    if (!line.starts_with("-----"))
      body += line + "\n";
    at = end + 1;
  }
  return body;
}

// Both members hold bare Base64 without marker lines, the form in which the tests hand keys to
// signText, verifyText and setPayInfo.
struct KeyPair {
  std::string privateBody;  // PKCS #8
  std::string publicBody;   // SubjectPublicKeyInfo
};

// Writes the key into a memory BIO and returns the text. The key still belongs to the caller.
std::string pemOf(EVP_PKEY* key, bool isPrivate) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (isPrivate) {
    // With no cipher and no password callback the private key is written unencrypted, as PKCS #8.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    PEM_write_bio_PUBKEY(bio, key);
  }
  char* data = nullptr;
  // Yields a pointer into the BIO's own buffer, which has no terminating zero. The text is
  // therefore copied with its size, and before BIO_free releases the buffer.
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  return text;
}

// Any type other than "RSA" gives an EC key on P-256, which serves as a well-formed private key of
// the wrong kind.
KeyPair makeKeys(const char* type = "RSA") {
  EVP_PKEY* key = std::string(type) == "RSA" ? EVP_RSA_gen(1024) : EVP_EC_gen("P-256");
  KeyPair pair{pemBody(pemOf(key, true)), pemBody(pemOf(key, false))};
  // Both halves are already copied out as text, so the key can go.
  EVP_PKEY_free(key);
  return pair;
}

// Generated at the first call and then kept for the whole run, so a text signed in one place
// verifies in another.
const KeyPair& merchant() {
  static const KeyPair keys = makeKeys();
  return keys;
}
// A second, independent pair. Orders are signed by the merchant and results by the service, and
// the tests tell the two apart by which public key verifies.
const KeyPair& service() {
  static const KeyPair keys = makeKeys();
  return keys;
}

std::string unescaped(const std::string& text) {
  // A malformed escape turns into "?", so the comparison that uses it fails instead of an empty
  // optional being read.
  return BUtility::unescapePercent(text).value_or("?");
}

TEST(PaySignerTest, SignaturesVerifyOnlyForTheirTextAndKey) {
  const std::string text = "partner=\"p\"&subject=\"书\"";
  const auto signature = signText(text, merchant().privateBody);
  ASSERT_TRUE(signature.has_value());
  // Only letters, digits and %XX escapes.
  for (size_t i = 0; i < signature->size(); ++i) {
    const char c = (*signature)[i];
    if (c == '%') {
      // Moves to the second hex digit, and the loop's own increment then leaves the escape: in
      // "%3D" it goes from "%" to "D" and on.
      i += 2;
      continue;
    }
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << *signature;
  }
  // A 1024-bit key gives 128 signature bytes. That is 42 groups of three and two left over, so the
  // Base64 text ends in one "=", which appears as an escape.
  EXPECT_NE(signature->find("%"), std::string::npos);  // 1024-bit signatures pad with "="
  EXPECT_TRUE(verifyText(text, unescaped(*signature), merchant().publicBody));
  EXPECT_FALSE(verifyText(text + " ", unescaped(*signature), merchant().publicBody));
  EXPECT_FALSE(verifyText(text, unescaped(*signature), service().publicBody));
  // Text that is no Base64 and a key that cannot be read both count as a failed check, the same
  // result as a wrong signature.
  EXPECT_FALSE(verifyText(text, "not base64!", merchant().publicBody));
  EXPECT_FALSE(verifyText(text, unescaped(*signature), "garbage"));
}

TEST(PaySignerTest, KeysThatAreNotRsaPrivateKeysGiveNoSignature) {
  EXPECT_FALSE(signText("x", "garbage").has_value());
  EXPECT_FALSE(signText("x", "").has_value());
  // A valid key text of the wrong half, followed by a valid private key of the wrong algorithm:
  // neither may yield a signature.
  EXPECT_FALSE(signText("x", merchant().publicBody).has_value());
  EXPECT_FALSE(signText("x", makeKeys("EC").privateBody).has_value());
}

TEST(PayOrderTest, ConfigEntriesCountByPosition) {
  // Space around the text is dropped, and each entry splits at its first "=", so "K==" and the
  // address with "?a=b" stay whole.
  auto info =
      parsePayConfig("  partner=2088;seller=a@b.c;private=K==;public=P=;notify=http://n/?a=b\r\n");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->partner, "2088");
  EXPECT_EQ(info->rsaPrivate, "K==");
  EXPECT_EQ(info->notifyUrl, "http://n/?a=b");
  // Four entries are too few, and in the next line an entry without "=" spoils the whole text. An
  // empty value, as in "partner=", is accepted.
  EXPECT_FALSE(parsePayConfig("a=1;b=2;c=3;d=4").has_value());
  EXPECT_FALSE(parsePayConfig("a=1;b=2;c;d=4;e=5").has_value());
  ASSERT_TRUE(parsePayConfig("partner=;b=2;c=3;d=4;e=5").has_value());
  EXPECT_EQ(parsePayConfig("partner=;b=2;c=3;d=4;e=5")->partner, "");
}

TEST(PayOrderTest, OrderTextAndLaunchAddress) {
  // The values stand for partner, seller, private key, public key and notify address, in that
  // order.
  AliPayInfo info{"p1", "s1", "", "", ""};
  const std::string order = orderText(info, "T1", "书", "a b", "0.01");
  EXPECT_EQ(order,
            "partner=\"p1\"&seller=\"s1\"&out_trade_no=\"T1\"&subject=\"书\"&body=\"a b\""
            "&total_fee=\"0.01\"&notify_url=\"\"");
  const std::string address = launchAddress(signedOrder(order, "S%2B"), "org.corvane.widget.w1");
  ASSERT_TRUE(address.starts_with(std::string(kPayAppLaunchAddress) + "?"));
  // One round of unescaping gives back the JSON. The signature "S%2B" must still read that way in
  // it, so its percent sign has to be escaped once more in the address.
  const std::string json = unescaped(address.substr(address.find('?') + 1));
  EXPECT_NE(json.find("\"requestType\":\"SafePay\""), std::string::npos);
  EXPECT_NE(json.find("\"fromAppUrlScheme\":\"org.corvane.widget.w1\""), std::string::npos);
  EXPECT_NE(json.find("&sign=\\\"S%2B\\\"&sign_type=\\\"RSA\\\""), std::string::npos);
}

// A return address for `memo` (JSON text of the "memo" member).
std::string returnUrl(const std::string& memo) {
  // The memo is pasted in as it stands, so it must already be valid JSON; a plain string would
  // need its own quotes.
  return "org.corvane.widget.w1://safepay/?" + percentEscape("{\"memo\":" + memo + "}");
}

// A result of the payment service for `order`, signed with `key`.
std::string signedResult(const std::string& order, const std::string& key) {
  // The signature covers the order and the success field but not the sign_type and sign fields
  // appended after it.
  const std::string text = order + "&success=\"true\"";
  // signText returns an escaped signature while a result carries plain Base64, hence the
  // unescaping. With an unusable key, value() throws and the test fails.
  const std::string signature = unescaped(signText(text, key).value());
  return text + "&sign_type=\"RSA\"&sign=\"" + signature + "\"";
}

// The result becomes a JSON string inside the memo, so its quotes and backslashes are escaped:
// a="1" turns into a=\"1\". Control characters are not handled, so results must not contain any.
std::string successMemo(const std::string& result) {
  std::string escaped;
  for (char c : result) {
    if (c == '"' || c == '\\')
      escaped += '\\';
    escaped += c;
  }
  return "{\"ResultStatus\":\"9000\",\"memo\":\"ok 好\",\"result\":\"" + escaped + "\"}";
}

TEST(PayOrderTest, ReturnAddressesAreTakenApart) {
  // Another host means the address is no payment return and gives no answer. The right host with
  // unreadable content still gives one, with status 0 and a default message.
  EXPECT_FALSE(parseReturnUrl("app://other/?x").has_value());
  auto notJson = parseReturnUrl("app://safepay/?not%20json");
  ASSERT_TRUE(notJson.has_value());
  EXPECT_EQ(notJson->statusCode, 0);
  EXPECT_EQ(notJson->statusMessage, "未知错误。");

  const std::string result = "a=\"1\"&sign_type=\"RSA\"&sign=\"QUJD\"";
  auto answer = parseReturnUrl(returnUrl(successMemo(result)));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->statusCode, 9000);
  EXPECT_EQ(answer->statusMessage, "ok 好");
  // The signed text stops before "&sign_type", matching what signedResult signs.
  EXPECT_EQ(answer->signedText, "a=\"1\"");
  EXPECT_EQ(answer->signType, "RSA");
  EXPECT_EQ(answer->signature, "QUJD");
}

// Records each call as the status, a space and the message, so one string comparison checks both.
class Payer : public PaymentListener {
 public:
  void payReturned(int status, const std::string& message) override {
    heard.push_back(std::to_string(status) + " " + message);
  }
  std::vector<std::string> heard;
};

TEST(PaymentCenterTest, AnAnswerCountsOnlyForTheWaitingOrderAndOnce) {
  // A center of its own, so no order or credentials from the shared one can reach this test.
  PaymentCenter center;
  Payer payer;
  const AliPayInfo info{"p", "s", merchant().privateBody, service().publicBody, ""};
  const std::string order = orderText(info, "T7", "x", "y", "1");
  const std::string good = returnUrl(successMemo(signedResult(order, service().privateBody)));

  // The return value tells whether the address is a payment return, not whether it was accepted:
  // an answer that is ignored still gives true.
  EXPECT_FALSE(center.handleReturn("app://elsewhere/?{}"));
  EXPECT_TRUE(center.handleReturn(good));  // nothing waits: ignored
  EXPECT_TRUE(payer.heard.empty());

  center.startOrder(&payer, "T7", service().publicBody);
  // An answer for another order is not this one's.
  const std::string other = orderText(info, "T8", "x", "y", "1");
  // This result is correctly signed by the service but names order T8. It is dropped without
  // ending the wait, which is why the right answer below still gets through.
  EXPECT_TRUE(
      center.handleReturn(returnUrl(successMemo(signedResult(other, service().privateBody)))));
  EXPECT_TRUE(payer.heard.empty());
  EXPECT_TRUE(center.handleReturn(good));
  EXPECT_TRUE(center.handleReturn(good));  // replayed: ignored
  // The service's 9000 reaches the listener as 0, and the second delivery finds no order waiting.
  EXPECT_EQ(payer.heard, std::vector<std::string>{"0 ok 好"});

  struct Case {
    const char* what;
    std::string url;
    std::string heard;
  };
  // A result whose signature fails the check is heard as 3, even though its own status says 9000.
  // The statuses 4000 and 6001 are both heard as 2, with their message kept.
  const std::vector<Case> cases = {
      {"signed by the merchant, not the service",
       returnUrl(successMemo(signedResult(order, merchant().privateBody))), "3 ok 好"},
      {"a failure", returnUrl("{\"ResultStatus\":\"4000\",\"memo\":\"失败\",\"result\":\"\"}"),
       "2 失败"},
      {"a cancel", returnUrl("{\"ResultStatus\":\"6001\",\"memo\":\"用户中途取消\"}"),
       "2 用户中途取消"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    payer.heard.clear();
    // Each answer in this table ends the wait, the badly signed one included, so the order has to
    // be started again for every case.
    center.startOrder(&payer, "T7", service().publicBody);
    EXPECT_TRUE(center.handleReturn(c.url));
    EXPECT_EQ(payer.heard, std::vector<std::string>{c.heard});
    EXPECT_FALSE(center.orderWaiting());
  }

  // A payer that went hears nothing.
  payer.heard.clear();
  center.startOrder(&payer, "T7", service().publicBody);
  // The center was handed a pointer to the listener, so a listener must be forgotten before it
  // goes away.
  center.forget(&payer);
  EXPECT_TRUE(center.handleReturn(good));
  EXPECT_TRUE(payer.heard.empty());
}

class EUExPayTest : public ::testing::Test {
 protected:
  EUExPayTest() { harness.registerPlugin<EUExPay>("EUExPay"); }
  // The shared center outlives the fixture and keeps credentials by app id. Left in place, they
  // would let the test that pays without credentials find some.
  ~EUExPayTest() override { PaymentCenter::shared().setPayInfo(harness.appId, {}); }
  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    return harness.call("zodPay", method, args);
  }
  // Part of a payment runs as a task on the fake loop, so pending work has to run before its
  // status lines can be collected.
  std::vector<std::string> settle() {
    harness.platform.loop.runPending();
    return harness.takeEvaluated();
  }
  // Has no semicolon after the call, unlike the line for an answer that returns from the payment
  // app, which is spelled out where it is tested.
  static std::string status(int code, const std::string& text) {
    return "if(zodPay.onStatus!=null){zodPay.onStatus(" + std::to_string(code) + ",'" + text +
           "')}";
  }
  testing::PluginHarness harness;
};

TEST_F(EUExPayTest, WithoutCredentialsOrWithABadKeyNothingIsOpened) {
  // Three ways to be incomplete give the same status 3: no credentials at all, a private key that
  // cannot sign, and an empty partner.
  EXPECT_EQ(call("pay", {"T1", "a", "b", "1"}),
            std::vector<std::string>{status(3, "支付插件不完整")});
  call("setPayInfo", {"p", "s", "not a key", service().publicBody, ""});
  EXPECT_EQ(call("pay", {"T1", "a", "b", "1"}),
            std::vector<std::string>{status(3, "支付插件不完整")});
  call("setPayInfo", {"", "s", merchant().privateBody, service().publicBody, ""});
  EXPECT_EQ(call("pay", {"T1", "a", "b", "1"}),
            std::vector<std::string>{status(3, "支付插件不完整")});
  EXPECT_TRUE(harness.platform.openedExternally.empty());
}

TEST_F(EUExPayTest, APaymentGoesToTheAppAndItsAnswerToThePageThatPaid) {
  call("setPayInfo", {"p", "s", merchant().privateBody, service().publicBody, ""});
  // The subject arrives percent-encoded; %E4%B9%A6 is the UTF-8 form of 书, and the signed order
  // must hold the decoded character.
  call("pay", {"T9", "%E4%B9%A6", "d", "0.01"});
  EXPECT_EQ(settle(), std::vector<std::string>{status(1, "支付中")});
  ASSERT_EQ(harness.platform.openedExternally.size(), 1u);
  const std::string& launched = harness.platform.openedExternally[0];
  const std::string request = unescaped(launched.substr(launched.find('?') + 1));
  // The order the app gets is signed by the merchant.
  const std::string order = orderText(AliPayInfo{"p", "s", "", "", ""}, "T9", "书", "d", "0.01");
  // The search text is eight characters long as it appears in the JSON, backslash and quote
  // included, so adding 8 lands on the signature. The next escaped quote ends it.
  const size_t signAt = request.find("&sign=\\\"");
  ASSERT_NE(signAt, std::string::npos);
  const size_t signEnd = request.find("\\\"", signAt + 8);
  // Unescaping the query left the signature's own escapes in place, so it is unescaped once more
  // before the check.
  EXPECT_TRUE(verifyText(order, unescaped(request.substr(signAt + 8, signEnd - signAt - 8)),
                         merchant().publicBody));
  EXPECT_NE(request.find("\"fromAppUrlScheme\":\"" +
                         EUExPay::urlSchemeFor(harness.view->widgetAppId().value_or("")) + "\""),
            std::string::npos);

  EXPECT_TRUE(PaymentCenter::shared().handleReturn(
      returnUrl(successMemo(signedResult(order, service().privateBody)))));
  // Read without running the loop: the page hears the answer during handleReturn itself.
  EXPECT_EQ(harness.takeEvaluated(),
            std::vector<std::string>{"if(zodPay.onStatus!=null){zodPay.onStatus(0,'ok 好');}"});
}

TEST_F(EUExPayTest, WithoutAPaymentAppThePageHears3AndACancelledInstall2) {
  // Makes opening the payment app fail. The page then hears 3 instead of 1, and the order no
  // longer waits when the alert box is shown.
  harness.platform.externalUriFailure = "no handler";
  call("setPayInfo", {"p", "s", merchant().privateBody, service().publicBody, ""});
  call("pay", {"T2", "a", "b", "1"});
  EXPECT_EQ(settle(), std::vector<std::string>{status(3, "支付插件不完整")});
  EXPECT_FALSE(PaymentCenter::shared().orderWaiting());
  ASSERT_TRUE(harness.platform.alertBox.current.has_value());
  EXPECT_EQ(harness.platform.alertBox.current->title, "提示");
  // Choosing button 0 is the cancel, which the page hears as a separate status 2 after the earlier
  // 3.
  harness.platform.alertBox.choose(0);
  EXPECT_EQ(settle(), std::vector<std::string>{status(2, "用户中途取消")});
}

TEST_F(EUExPayTest, APageThatWentHearsNothing) {
  call("setPayInfo", {"p", "s", merchant().privateBody, service().publicBody, ""});
  call("pay", {"T3", "a", "b", "1"});
  // Discards the status line of the payment just started, so it cannot be mistaken for a late
  // answer.
  settle();
  // Replacing the view must also withdraw the order. The cancel that comes back afterwards is
  // still recognised as a payment return, but no page is told.
  harness.replaceView();
  EXPECT_FALSE(PaymentCenter::shared().orderWaiting());
  EXPECT_TRUE(PaymentCenter::shared().handleReturn(
      returnUrl("{\"ResultStatus\":\"6001\",\"memo\":\"x\"}")));
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

}  // namespace
}  // namespace corvane::pay
