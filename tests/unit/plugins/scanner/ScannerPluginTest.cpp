// zodScanner on the test platform: the camera is a test pipeline the test
// hands grey pictures to, and the screens are tapped as state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/scanner/EUExScanner.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using Strings = std::vector<std::string>;
using Screen = platform::test::TestScannerScreen;

// An EAN-13 drawn in grey: `digits` are the 13 digits, each module three
// pixels wide, with quiet zones on both sides.
platform::MediaFrame ean13(const std::string& digits) {
  // Bar patterns of seven modules, 1 for a bar, indexed by digit. The third set, G, is not stored:
  // it is the right-hand pattern read backwards. The first digit is not drawn itself but picks the
  // row of kParity that says which left digits use L and which use G.
  static const char* const kLeftOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                           "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const char* const kRight[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                         "1001110", "1010000", "1000100", "1001000", "1110100"};
  static const char* const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                          "LGGLLG", "LGGGLG", "LGLGGL", "LGLGLG", "LGGLGL"};
  std::string modules = std::string(12, '0') + "101";
  // For "5901234123457" the 5 picks "LGGLLG": the 9 is drawn as L, "0001011", and the 0 as G,
  // "1110010" reversed to "0100111". `digits` must hold 13 digit characters with a correct check
  // digit, as nothing here computes or tests it.
  const char* parity = kParity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i) {
    const int d = digits[static_cast<size_t>(i)] - '0';
    std::string code = parity[i - 1] == 'L' ? kLeftOdd[d] : std::string(kRight[d]);
    if (parity[i - 1] == 'G') {
      code.assign(code.rbegin(), code.rend());
    }
    modules += code;
  }
  modules += "01010";
  for (int i = 7; i <= 12; ++i) {
    modules += kRight[digits[static_cast<size_t>(i)] - '0'];
  }
  modules += "101" + std::string(12, '0');
  platform::MediaFrame frame;
  // 12 + 3 + 42 + 5 + 42 + 3 + 12 makes 119 modules, so the picture is 357 pixels wide.
  frame.width = static_cast<int>(modules.size()) * 3;
  frame.height = 80;
  for (int y = 0; y < frame.height; ++y) {
    for (char module : modules) {
      // One byte a pixel, black for a bar and white for a space, with no padding at the end of a
      // row.
      frame.bytes.insert(frame.bytes.end(), 3, module == '1' ? 0 : 255);
    }
  }
  return frame;
}

// A complete picture in one even grey: the reader can take it, but there is no code in it.
platform::MediaFrame blank() {
  platform::MediaFrame frame;
  frame.width = 64;
  frame.height = 48;
  frame.bytes.assign(64 * 48, 200);
  return frame;
}

// The JSON sits inside a single-quoted script string, so {"code":"42"} is expected with a
// backslash before each double quote. Nothing else is escaped, so pass no JSON with apostrophes or
// backslashes.
std::string answer(const std::string& json) {
  std::string escaped;
  for (char c : json) {
    escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
  }
  return "if(zodScanner.cbOpen!=null){zodScanner.cbOpen(0,1,'" + escaped + "');}";
}

class ScannerPluginTest : public ::testing::Test {
 protected:
  ScannerPluginTest() {
    harness.registerPlugin<EUExScanner>("EUExScanner");
    // Set before any scan is opened, because the source's name becomes the start of the pipeline
    // description that the tests look for.
    harness.services.media.cameraSource = "videotestsrc";
  }

  Strings open() { return harness.call("zodScanner", "open"); }
  Screen& screen() { return harness.platform.scannerScreenBox; }
  // Null while no pipeline runs, which the tests use to see that the camera is off.
  platform::test::TestMediaPipelines::Running* camera() {
    return harness.platform.mediaBox.current();
  }

  PluginHarness harness;
};

TEST_F(ScannerPluginTest, TheFirstCodeReadIsAnsweredAndTheScannerCloses) {
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(screen().showing, Screen::Showing::Scanner);
  ASSERT_NE(camera(), nullptr);
  // rfind with position 0 can match just at the start, so this is a prefix check; the rest of the
  // description is left open.
  EXPECT_EQ(
      camera()->description.rfind("videotestsrc ! videoconvert ! video/x-raw,format=GRAY8", 0), 0u);
  // A frame without a code is shown and the scan goes on.
  camera()->events.onFrame(blank());
  EXPECT_TRUE(harness.takeEvaluated().empty());
  EXPECT_EQ(screen().framesShown, 1);
  camera()->events.onFrame(ean13("5901234123457"));
  EXPECT_EQ(harness.takeEvaluated(),
            Strings{answer(R"({"code":"5901234123457","type":"EAN-13"})")});
  EXPECT_EQ(screen().showing, Screen::Showing::None);
  // The screen closes within the frame callback, while the camera is expected to be gone once the
  // loop's pending work has run.
  harness.platform.loop.runPending();
  EXPECT_EQ(camera(), nullptr) << "the camera stops with the scan";
}

TEST_F(ScannerPluginTest, TypedCodesAnswerWithAnEmptyTypeAndAnEmptyFieldSendsNothing) {
  open();
  Screen::tap(screen().scanner.onManualEntry);
  EXPECT_EQ(screen().showing, Screen::Showing::ManualEntry);
  // Checked without running the loop: switching to typing stops the camera at once.
  EXPECT_EQ(camera(), nullptr) << "no camera while typing";
  Screen::tap(screen().manual.onConfirm, std::string("123"));
  EXPECT_EQ(harness.takeEvaluated(), Strings{answer(R"({"code":"123","type":""})")});
  EXPECT_EQ(screen().showing, Screen::Showing::None);

  // Opening again also shows that a finished scan leaves the plugin ready for the next.
  open();
  Screen::tap(screen().scanner.onManualEntry);
  Screen::tap(screen().manual.onConfirm, std::string());
  EXPECT_TRUE(harness.takeEvaluated().empty());
  EXPECT_EQ(screen().showing, Screen::Showing::None);

  // "扫描切换" goes back to the camera; "取消" ends without an answer.
  open();
  Screen::tap(screen().scanner.onManualEntry);
  Screen::tap(screen().manual.onSwitch);
  EXPECT_EQ(screen().showing, Screen::Showing::Scanner);
  // Switching back starts a new camera, since typing had stopped the first.
  EXPECT_NE(camera(), nullptr);
  Screen::tap(screen().scanner.onManualEntry);
  Screen::tap(screen().manual.onCancel);
  EXPECT_EQ(screen().showing, Screen::Showing::None);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(ScannerPluginTest, TheTorchButtonTogglesAndCancelAnswersNothing) {
  open();
  Screen::tap(screen().scanner.onTorch);
  // The title names what the next tap does: "关闭" (off) while the torch is lit, and "闪光灯" (flash)
  // again after the second tap.
  EXPECT_EQ(screen().torchTitle, "关闭");
  Screen::tap(screen().scanner.onTorch);
  EXPECT_EQ(screen().torchTitle, "闪光灯");
  Screen::tap(screen().scanner.onCancel);
  EXPECT_EQ(screen().showing, Screen::Showing::None);
  harness.platform.loop.runPending();
  EXPECT_EQ(camera(), nullptr);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(ScannerPluginTest, ACameraThatFailsLeavesTheScreenForTypingAndANewPageClosesIt) {
  // Makes the test platform turn down the camera's pipeline, so opening leaves a screen without a
  // camera.
  harness.platform.mediaBox.refuse = "videotestsrc";
  open();
  EXPECT_EQ(screen().showing, Screen::Showing::Scanner);
  EXPECT_EQ(camera(), nullptr);
  Screen::tap(screen().scanner.onManualEntry);
  Screen::tap(screen().manual.onConfirm, std::string("42"));
  EXPECT_EQ(harness.takeEvaluated(), Strings{answer(R"({"code":"42","type":""})")});

  // With the refusal lifted the next scan gets its camera back, so the null check after the page
  // load has something to prove.
  harness.platform.mediaBox.refuse.clear();
  open();
  // Loading the same address again counts as a new page and ends the scan without a tap.
  harness.loadPage(harness.view->currentUrl());
  EXPECT_EQ(screen().showing, Screen::Showing::None);
  EXPECT_EQ(camera(), nullptr);
}

}  // namespace
}  // namespace corvane
