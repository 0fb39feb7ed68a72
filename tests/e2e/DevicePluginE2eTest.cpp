// zodDevice from a real page: the facts of this machine, and a vibration
// that shakes the engine's window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdint>
#include <string>

#include "E2eSupport.h"
#include "PluginPage.h"

namespace corvane::e2e {
namespace {

// The page joins both answers as "release|free bytes". They are told apart only by arrival order,
// so the answer to '1' has to come before the answer to '14'.
TEST(DevicePluginE2eTest, FactsAreThisMachines) {
  PluginPage page;
  const std::string result = page.run(R"JS(
    var answers = [];
    zodDevice.cbGetInfo = function (opId, type, data) {
      answers.push(JSON.parse(data));
      if (answers.length === 2) finish(answers[0].os + '|' + answers[1].restDiskSize);
    };
    zodDevice.getInfo('1');
    zodDevice.getInfo('14');
  )JS");
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  const size_t bar = result.find('|');
  ASSERT_NE(bar, std::string::npos) << result;
  EXPECT_EQ(result.substr(0, bar), names.release);

  struct statvfs fs {};
  ASSERT_EQ(::statvfs(page.home().c_str(), &fs), 0);
  // f_bfree counts free blocks in units of f_frsize and includes those reserved for root, which
  // f_bavail would leave out.
  const std::uint64_t now = static_cast<std::uint64_t>(fs.f_frsize) * fs.f_bfree;
  const std::uint64_t reported = std::stoull(result.substr(bar + 1));
  // Other programs use the disk meanwhile.
  const std::uint64_t slack = 64ull << 20;
  // The slack of 64 MiB is added on either side and never subtracted: the values are unsigned, and
  // now - slack would wrap on a nearly full disk.
  EXPECT_LE(reported, now + slack);
  EXPECT_GE(reported + slack, now);
}

TEST(DevicePluginE2eTest, VibrationShakesTheWindowAndStops) {
  auto& window = gtkPlatform().nativeWindow();
  window.present();
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window.container()); }));
  PluginPage page;
  const int before = window.shakesStarted();
  EXPECT_EQ(page.run("zodDevice.vibrate('1200'); finish('asked');"), "asked");

  // Pulses at 0.5 and 1.0 s, each moving the content sideways and back.
  int largestOffset = 0;
  // The condition never holds, so runUntil runs the loop for its full 2 seconds and samples the
  // margin on each pass; its false result is expected.
  runUntil(
      [&] {
        largestOffset = std::max(largestOffset, gtk_widget_get_margin_start(window.container()));
        return false;
      },
      std::chrono::milliseconds(2000));
  EXPECT_EQ(window.shakesStarted() - before, 2);
  EXPECT_GT(largestOffset, 0) << "the content never moved";
  EXPECT_FALSE(window.isShaking());
  EXPECT_EQ(gtk_widget_get_margin_start(window.container()), 0);
}

}  // namespace
}  // namespace corvane::e2e
