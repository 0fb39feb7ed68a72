// zodPay from a real page with the simulated payment app: the order goes
// out through the system's URL handler to tools/corvane-pay-sim, which
// checks the merchant's signature and answers through the application's
// address; the answer is handed to the payment return path exactly as
// "corvane open URL" hands it on in a running engine.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "PluginPage.h"
#include "plugins/pay/PaymentCenter.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

// The Base64 body of a PEM file, as a page hands keys to setPayInfo.
std::string pemBody(const fs::path& path) {
  std::string body;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("-----")) {
      body += line;
    }
  }
  return body;
}

bool shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

class PayPluginE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<testing::TempDir>();
    const fs::path& d = folder->path();
    fs::create_directories(d / "data" / "applications");
    fs::create_directories(d / "config");
    // The desktop finds handlers here from now on.
    setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (d / "nothing").c_str(), 1);
    for (const char* who : {"merchant", "service"}) {
      const std::string key = (d / who).string();
      ASSERT_TRUE(shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key +
                        ".key 2>/dev/null && openssl pkey -in " + key + ".key -pubout -out " + key +
                        ".pub 2>/dev/null"));
    }
    // The app hands its answer to this script, which keeps it for the test.
    std::ofstream(d / "return.sh")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (d / "returns.txt").string() << "'\n";
    fs::permissions(d / "return.sh", fs::perms::owner_all);
    setenv("CORVANE_PAY_SIM_MERCHANT_KEY", (d / "merchant.pub").c_str(), 1);
    setenv("CORVANE_PAY_SIM_SERVICE_KEY", (d / "service.key").c_str(), 1);
    setenv("CORVANE_PAY_SIM_RETURN", (d / "return.sh").c_str(), 1);
  }
  static void TearDownTestSuite() { folder.reset(); }

  // Registers the simulated app for the payment app's scheme and waits
  // until the desktop knows it.
  static bool registerPaymentApp() {
    const fs::path& d = folder->path();
    std::ofstream(d / "data" / "applications" / "corvane-pay-sim.desktop")
        << "[Desktop Entry]\nType=Application\nName=Payment simulator\nExec="
        << (fs::path(CORVANE_SOURCE_DIR) / "tools" / "corvane-pay-sim").string()
        << " %u\nMimeType=x-scheme-handler/corvanepay;\nNoDisplay=true\n";
    std::ofstream(d / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/corvanepay=corvane-pay-sim.desktop\n";
    return runUntil(
        [] {
          GAppInfo* app = g_app_info_get_default_for_uri_scheme("corvanepay");
          if (app != nullptr) {
            g_object_unref(app);
            return true;
          }
          return false;
        },
        std::chrono::seconds(10));
  }

  // Runs a payment with the app answering `answer`; what the page heard.
  // Each answer of the app is handed to the return path twice, the second
  // time as a replay.
  std::string pay(const std::string& answer) {
    setenv("CORVANE_PAY_SIM_ANSWER", answer.c_str(), 1);
    const fs::path returns = folder->path() / "returns.txt";
    std::error_code ec;
    fs::remove(returns, ec);
    struct Watch {
      fs::path file;
      size_t handed = 0;
    } watch{returns};
    const guint source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<Watch*>(data);
          std::ifstream in(w->file);
          std::vector<std::string> lines;
          for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
          }
          for (; w->handed < lines.size(); ++w->handed) {
            pay::PaymentCenter::shared().handleReturn(lines[w->handed]);
            pay::PaymentCenter::shared().handleReturn(lines[w->handed]);
          }
          return G_SOURCE_CONTINUE;
        },
        &watch);
    PluginPage page;
    const std::string script = R"JS(
      var heard = [];
      zodPay.onStatus = function (code, text) {
        heard.push(code + ':' + text);
        // Whatever else might come is waited for a while.
        if (code !== 1) setTimeout(function () { finish(heard.join(',')); }, 1500);
      };
      zodPay.setPayInfo('2088', 'seller@example.com', MERCHANT, SERVICE, '');
      zodPay.pay('T-1', '书 & "quotes"', 'a book', '0.01');
    )JS";
    std::string filled = script;
    filled.replace(filled.find("MERCHANT"), 8,
                   std::string("'").append(pemBody(folder->path() / "merchant.key")).append("'"));
    filled.replace(filled.find("SERVICE"), 7,
                   std::string("'").append(pemBody(folder->path() / "service.pub")).append("'"));
    const std::string heard = page.run(filled);
    g_source_remove(source);
    return heard;
  }

  static std::unique_ptr<testing::TempDir> folder;
};

std::unique_ptr<testing::TempDir> PayPluginE2eTest::folder;

TEST_F(PayPluginE2eTest, WithoutAPaymentAppThePageHears3) {
  // Nothing is registered for the payment app's scheme yet.
  EXPECT_EQ(pay("success"), "3:支付插件不完整");
}

TEST_F(PayPluginE2eTest, TheSimulatedAppAnswersEachWayAndAReplayIsIgnored) {
  ASSERT_TRUE(registerPaymentApp());
  struct Case {
    const char* answer;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {"success", "1:支付中,0:支付成功"},
      {"failure", "1:支付中,2:订单支付失败"},
      {"cancel", "1:支付中,2:用户中途取消"},
      {"badsign", "1:支付中,3:支付成功"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(pay(c.answer), c.heard);
  }
}

}  // namespace
}  // namespace corvane::e2e
