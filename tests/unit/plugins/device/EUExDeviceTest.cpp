/*
 * Tests the device plugin by calling its script methods through a harness and looking at what it
 * evaluates in the page. Fact queries go through info(), which strips the fixed callback text,
 * decodes the script string and parses the JSON, so that tests compare objects instead of text.
 * The vibration tests move the harness's loop clock by hand and count the shakes of the main
 * window. Network, profile and settings are set on the harness before the call that reads them.
 */
#include "plugins/device/EUExDevice.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/device/DeviceFacts.h"
#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::NetworkPath;
using testing::PluginHarness;

// The JSON sits between these two as the body of a single-quoted script string. info() cuts both
// off by length, so they must match the plugin's line to the character.
const std::string kAnswerStart = "if(zodDevice.cbGetInfo!=null){zodDevice.cbGetInfo(0,1,'";
const std::string kAnswerEnd = "');}";

class EUExDeviceTest : public ::testing::Test {
 protected:
  EUExDeviceTest() { harness.registerPlugin<EUExDevice>("EUExDevice"); }

  // The JSON object getInfo answered for `id`; null when the answer is not
  // exactly one well-formed callback line.
  nlohmann::json info(const std::string& id) {
    const auto lines = harness.call("zodDevice", "getInfo", {id});
    // The count is tested first, because lines[0] exists only when there is a line.
    if (lines.size() != 1 || !lines[0].starts_with(kAnswerStart) ||
        !lines[0].ends_with(kAnswerEnd)) {
      return nullptr;
    }
    const std::string& line = lines[0];
    auto text = testing::decodeScriptString(
        line.substr(kAnswerStart.size(), line.size() - kAnswerStart.size() - kAnswerEnd.size()));
    // With exceptions turned off, malformed JSON comes back as a discarded value. It equals no
    // expected object, so the test fails at its comparison and not with a throw.
    return text ? nlohmann::json::parse(*text, nullptr, false) : nullptr;
  }

  std::uint64_t freeBytesNow() {
    struct statvfs fs {};
    EXPECT_EQ(::statvfs(harness.home().c_str(), &fs), 0);
    // f_bfree counts blocks in units of f_frsize and includes those reserved for privileged users,
    // which f_bavail leaves out. The cast comes before the product, so the multiplication is done
    // in 64 bits.
    return static_cast<std::uint64_t>(fs.f_frsize) * fs.f_bfree;
  }

  PluginHarness harness;
};

TEST_F(EUExDeviceTest, FixedFactsAndUnreadableIds) {
  // "abc" is no number and answers like id 0, while 15 and -1 name no fact and answer an empty
  // object, not silence.
  const std::vector<std::pair<std::string, nlohmann::json>> cases = {
      {"0", {{"cpu", "0"}}},
      {"abc", {{"cpu", "0"}}},
      {"2", {{"manufacturer", "Apple"}}},
      {"3", {{"keyboard", "0"}}},
      {"4", {{"blueTooth", "0"}}},
      {"9", {{"touch", "1"}}},
      {"15", nlohmann::json::object()},
      {"-1", nlohmann::json::object()},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(info(id), expected) << "id " << id;
  }
  // Without its argument the call reads id 0.
  const auto lines = harness.call("zodDevice", "getInfo");
  ASSERT_EQ(lines.size(), 1u);
  // Compared undecoded, so this also pins the escaping: the double quotes of the JSON arrive with
  // a backslash before them.
  EXPECT_EQ(lines[0], kAnswerStart + R"({\"cpu\":\"0\"})" + kAnswerEnd);
}

TEST_F(EUExDeviceTest, MachineFacts) {
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  // nlohmann turns a braced list of pairs that start with a string into an object, so this is
  // {"os": release} and not an array.
  EXPECT_EQ(info("1"), nlohmann::json({{"os", names.release}}));

  // The identifier is the page's widget's own, made from the home's secret;
  // neither the secret nor the application's identifier shows through.
  harness.platform.profile.identifierSecret = "home-secret";
  harness.platform.profile.deviceIdentifier = "per-install-id";
  const nlohmann::json imei = info("10");
  ASSERT_TRUE(imei.contains("imei")) << imei;
  const std::string mine = imei["imei"];
  EXPECT_EQ(mine.size(), 64u);
  // An absent widget id counts as empty text here, and the plugin has to do the same for the two
  // to agree.
  EXPECT_EQ(mine, device::widgetDeviceIdentifier("home-secret",
                                                 harness.view->widgetAppId().value_or("")));
  EXPECT_EQ(mine.find("home-secret"), std::string::npos);
  EXPECT_NE(mine, "per-install-id");
  EXPECT_EQ(info("10"), imei);

  // An unset token still answers its key, with an empty string.
  EXPECT_EQ(info("11"), nlohmann::json({{"deviceToken", ""}}));
  // The apostrophe would end the script literal if the plugin left it bare. The decoder refuses a
  // bare one, so info() would then give null.
  harness.platform.settingsStore.set("deviceToken", "tok'en");
  EXPECT_EQ(info("11"), nlohmann::json({{"deviceToken", "tok'en"}}));

  // Every free block counts, as a 64-bit number. Other programs write to
  // the same disk meanwhile, so the value lies near the figures taken
  // around the call.
  const std::uint64_t before = freeBytesNow();
  const nlohmann::json answer = info("14");
  const std::uint64_t after = freeBytesNow();
  ASSERT_TRUE(answer.contains("restDiskSize")) << answer;
  const std::uint64_t reported = std::stoull(answer["restDiskSize"].get<std::string>());
  // 64 MiB, which is 64 * 1,048,576 = 67,108,864 bytes.
  const std::uint64_t slack = 64ull << 20;
  // The slack is added to the reported value and not taken from the minimum: these are unsigned
  // numbers, and on a disk with less than 64 MiB free the subtraction would wrap round to a huge
  // bound.
  EXPECT_GE(reported + slack, std::min(before, after));
  EXPECT_LE(reported, std::max(before, after) + slack);
}

// Two widgets of one home, or one widget in two homes, cannot be linked
// through the identifier; one widget in one home always gets the same.
TEST(WidgetDeviceIdentifier, DiffersPerHomeAndPerWidget) {
  const std::string base = device::widgetDeviceIdentifier("home-a", "11111111");
  EXPECT_EQ(device::widgetDeviceIdentifier("home-a", "11111111"), base);
  // The last two pairs hold the same characters as the base when secret and id are simply joined:
  // "home-a" + "11111111" equals "home-a11111111" + "". They fail if the boundary between the two
  // inputs stops counting.
  const std::vector<std::pair<std::string, std::string>> others = {
      {"home-b", "11111111"}, {"home-a", "11111112"}, {"home-a", ""},
      {"home-a11111111", ""}, {"", "home-a11111111"},
  };
  for (const auto& [secret, appId] : others) {
    EXPECT_NE(device::widgetDeviceIdentifier(secret, appId), base) << secret << " / " << appId;
  }
}

TEST_F(EUExDeviceTest, NetworkFactsFollowTheLink) {
  struct Case {
    bool connected;
    NetworkPath link;
    const char* wifi;
    const char* gprs;
    const char* connectStatus;
  };
  // In the last row the link still says Wifi while nothing is connected. The connection flag wins:
  // both links read "0" and the status is "-1".
  const std::vector<Case> cases = {
      {true, NetworkPath::Wifi, "1", "0", "0"},
      {true, NetworkPath::Cellular, "0", "1", "1"},
      {false, NetworkPath::Wifi, "0", "0", "-1"},
  };
  for (const Case& c : cases) {
    harness.platform.network.connected = c.connected;
    harness.platform.network.link = c.link;
    EXPECT_EQ(info("5"), nlohmann::json({{"wifi", c.wifi}}));
    // Id 7 answers under the key "gps" but carries the same value as the wifi fact.
    EXPECT_EQ(info("7"), nlohmann::json({{"gps", c.wifi}}));
    EXPECT_EQ(info("8"), nlohmann::json({{"gprs", c.gprs}}));
    EXPECT_EQ(info("13"), nlohmann::json({{"connectStatus", c.connectStatus}}));
  }
}

TEST_F(EUExDeviceTest, DeviceKindAndCameraFollowTheProfile) {
  auto& profile = harness.platform.profile;
  // The columns are model, idiom, expected deviceType and expected camera. Both iPod rows have the
  // Phone idiom, so the "2" must come from the model text, and "iPod2,1" gets the phone's "0" and
  // no camera.
  const std::vector<std::tuple<std::string, platform::DeviceIdiom, const char*, const char*>>
      cases = {
          {"iPhone", platform::DeviceIdiom::Phone, "0", "1"},
          {"iPad", platform::DeviceIdiom::Tablet, "1", "1"},
          {"iPod touch", platform::DeviceIdiom::Phone, "2", "1"},
          {"iPod2,1", platform::DeviceIdiom::Phone, "0", "0"},
          {"i386", platform::DeviceIdiom::Phone, "0", "0"},
      };
  for (const auto& [model, idiom, type, camera] : cases) {
    profile.model = model;
    profile.idiom = idiom;
    EXPECT_EQ(info("12"), nlohmann::json({{"deviceType", type}})) << model;
    EXPECT_EQ(info("6"), nlohmann::json({{"camera", camera}})) << model;
  }
}

TEST_F(EUExDeviceTest, VibrationPulsesEveryHalfSecondUntilItsEnd) {
  auto& loop = harness.platform.loop;
  auto& window = harness.platform.mainWindow;
  // A run of 2000 ms gives three pulses, not four: at 2.0 s the end takes the place of the pulse
  // that would fall there.
  EXPECT_TRUE(harness.call("zodDevice", "vibrate", {"2000"}).empty()) << "vibrate has no answer";
  loop.advance(499ms);
  EXPECT_EQ(window.shakeCount, 0);
  loop.advance(1ms);
  EXPECT_EQ(window.shakeCount, 1);
  // A second call while it runs changes nothing, not even the end.
  harness.call("zodDevice", "vibrate", {"10000"});
  // The clock now stands at 1500 ms, just on the third pulse.
  loop.advance(1000ms);
  EXPECT_EQ(window.shakeCount, 3);
  // Goes far past the first run's end. Had the second call extended the run to 10 s, more pulses
  // would show here.
  loop.advance(5000ms);
  EXPECT_EQ(window.shakeCount, 3) << "pulses at 0.5, 1.0 and 1.5 s only";
  // Neither the pulse nor the end may leave a timer behind once the run is over.
  EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(EUExDeviceTest, ShortVibrationEndsBeforeItsFirstPulse) {
  auto& loop = harness.platform.loop;
  harness.call("zodDevice", "vibrate", {"300"});
  // Reaches the end exactly. Were the first run still on, the next call would be ignored and the
  // count would stay at 0.
  loop.advance(300ms);
  // Over: a new one is accepted at once. The percent-escaped "1%35%30%30"
  // reads as 1500 (pulses at 0.5 and 1.0 s).
  harness.call("zodDevice", "vibrate", {"1%35%30%30"});
  loop.advance(3000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 2);
}

TEST_F(EUExDeviceTest, CancelStopsAtOnceAndANewVibrationFollows) {
  auto& loop = harness.platform.loop;
  harness.call("zodDevice", "cancelVibrate");  // idle: nothing happens
  harness.call("zodDevice", "vibrate", {"5000"});
  // Pulses fell at 0.5 and 1.0 s; the next would be due at 1.5 s, after the cancel.
  loop.advance(1200ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 2);
  harness.call("zodDevice", "cancelVibrate");
  loop.advance(3000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 2);
  // 600 ms leaves room for one pulse, at 0.5 s, which takes the total from 2 to 3. It also shows
  // that the cancel left the plugin ready for a new run.
  harness.call("zodDevice", "vibrate", {"600"});
  loop.advance(1000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 3);
  // Text that is no number, and no argument at all, vibrate for no time.
  harness.call("zodDevice", "vibrate", {"soon"});
  harness.call("zodDevice", "vibrate");
  loop.advance(2000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 3);
}

TEST_F(EUExDeviceTest, VibrationOutlivesAPageLoadButNotItsView) {
  auto& loop = harness.platform.loop;
  harness.call("zodDevice", "vibrate", {"2000"});
  // The load replaces the page in the same view, and the run goes on through it to the pulses at
  // 0.5 and 1.0 s.
  harness.loadPage("file://" + (harness.bundle() / "widget" / "next.html").string());
  loop.advance(1000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 2);
  // Destroying the view ends the run, so the pulse due at 1.5 s must not come.
  harness.view.reset();
  loop.advance(1000ms);
  EXPECT_EQ(harness.platform.mainWindow.shakeCount, 2);
}

}  // namespace
}  // namespace corvane
