// Installing a 20 MB widget archive through the app center, from
// ./corvane platform-server on this machine, end to end (tap to installed:
// download into the partial file, unpack within the limits, move into place,
// record the row), beside `curl -o` plus `unzip` of the same archive in the
// same run. Medians of five; goal: at most 1.2 times the pair of tools.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "appcenter/AppCenter.h"
#include "net/CurlHttpClient.h"
#include "platform/test/TestPlatform.h"
#include "support/GlibLoop.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace corvane;

namespace {

// An odd count gives the median a true middle value.
constexpr int kRounds = 5;
// Names the archive, the folder inside it and the installed folder, so the paths built below
// depend on all three agreeing.
const std::string kAppId = "50005005";

// Sorts its own copy, so the caller's order stays. Five values give index 5 / 2 = 2, the third
// smallest. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Reads until the command's output closes and keeps the line ends. A pipe that cannot be opened
// gives an empty string.
std::string runAndRead(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
      out += buffer;
    ::pclose(pipe);
  }
  return out;
}

}  // namespace

int main() {
  testing::TempDir dir;
  const fs::path apps = dir / "apps";
  fs::create_directories(apps);
  // 20 MB that do not compress, as images and media of a real widget.
  const std::string make =
      "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('" + (apps / "big.zip").string() +
      "','w',zipfile.ZIP_DEFLATED)\nz.writestr('" + kAppId + "/config.xml','<widget appId=\\\"" +
      kAppId + "\\\"/>')\nz.writestr('" + kAppId + "/index.html','<html></html>')\nz.writestr('" +
      kAppId + "/media.bin',os.urandom(20*1024*1024))\nz.close()\"";
  // Needs python3 on the path; without the archive there is nothing to measure.
  if (std::system(make.c_str()) != 0) {
    std::cerr << "the archive could not be made\n";
    return 1;
  }
  const fs::path serverOut = dir / "server.out";
  // Port 0 lets the system pick a free port, so the address has to be read from the server's
  // output. That output must go to a file: a background server still holding the pipe would keep
  // runAndRead waiting, whereas now only the process id from echo comes through.
  const std::string start = std::string(CORVANE_PLATFORM_SERVER) + " --port 0 --apps '" +
                            apps.string() + "' --data '" + (dir / "data").string() + "' > '" +
                            serverOut.string() + "' 2>&1 & echo $!";
  const std::string pid = runAndRead(start);
  std::string base;
  // Waits up to 100 times 50 ms, five seconds in all, and opens the file afresh each time because
  // the server writes it meanwhile.
  for (int i = 0; i < 100 && base.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(serverOut);
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("platform server listening on "))
        base = line.substr(std::string("platform server listening on ").size());
    }
  }
  if (base.empty()) {
    std::cerr << "the platform server did not start\n";
    return 1;
  }
  const std::string archiveUrl = base + "/apps/" + kAppId + ".zip";

  // The engine: a logged-in user taps the app.
  const fs::path home = dir / "home";
  fs::create_directories(home / "Documents");
  // The folder must exist before the key is written, since a file stream does not create folders.
  fs::create_directories(home / "Library" / "AppCenter");
  { std::ofstream(home / "Library" / "AppCenter" / "session-key") << "bench-key"; }
  fs::permissions(home / "Library" / "AppCenter" / "session-key",
                  fs::perms::owner_read | fs::perms::owner_write);
  platform::test::TestPlatform device;
  // The same user id, "1", is asked for in isInstalled below.
  device.settingsStore.values["spuid"] = "1";
  net::CurlHttpClient http;
  auto main = std::make_shared<WWidget>();
  main->appId = "12345";
  AppCenterHooks hooks;
  hooks.mainWidget = [main] { return main; };
  AppCenter center(device, http,
                   AppCenterSetup{base, home / "Documents", home / "Library", ExtractLimits{}},
                   std::move(hooks));
  center.open();
  testing::runGlibUntil([&] { return !center.recommended().empty(); });
  // Gives work left over from opening the center time to run before the first timed round.
  testing::runGlibFor(std::chrono::milliseconds(300));
  if (center.recommended().empty()) {
    std::cerr << "the app center saw no list\n";
    return 1;
  }
  // The large entry of the archive, made of 20 * 1024 * 1024 random bytes.
  const fs::path installed = home / "Documents" / "widgets" / kAppId / "media.bin";
  std::vector<double> engine;
  std::vector<double> tools;
  for (int round = 0; round < kRounds; ++round) {
    const auto began = Clock::now();
    center.appItemClick(kAppId);
    // The round ends only when the file is in place and the row is recorded, as either alone could
    // come before the install is complete. The wait also turns the GLib loop, and gives up after
    // two minutes.
    if (!testing::runGlibUntil(
            [&] { return fs::exists(installed) && center.store()->isInstalled("1", kAppId); },
            std::chrono::seconds(120))) {
      std::cerr << "the install did not finish\n";
      return 1;
    }
    engine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    // The removal stays outside the timing. Were the widget still installed, the next round's
    // condition would hold at once and measure nothing.
    center.appPressLongForDelete(kAppId);
    testing::runGlibFor(std::chrono::milliseconds(200));

    const fs::path target = dir / "tools";
    // Each round unpacks into a fresh folder, and clearing the old one is not timed.
    fs::remove_all(target);
    // The && keeps unzip from running on a failed download, and its -o overwrites without a prompt
    // that could stall the run. The measured time includes starting the shell and both programs.
    const std::string pair = "curl -s -o '" + (dir / "tools.zip").string() + "' '" + archiveUrl +
                             "' && unzip -q -o '" + (dir / "tools.zip").string() + "' -d '" +
                             target.string() + "'";
    const auto toolsBegan = Clock::now();
    if (std::system(pair.c_str()) != 0) {
      std::cerr << "curl and unzip failed\n";
      return 1;
    }
    tools.push_back(std::chrono::duration<double, std::milli>(Clock::now() - toolsBegan).count());
  }
  // The process id still ends in the newline from echo, which merely ends the shell command.
  std::system(("kill " + pid).c_str());
  const double ours = median(engine);
  const double theirs = median(tools);
  std::printf("app center install of a 20 MB archive: %.1f ms (median of %d)\n", ours, kRounds);
  std::printf("curl -o plus unzip of the same archive: %.1f ms (median of %d)\n", theirs, kRounds);
  // The engine's median over that of the tools: 120 ms against 100 ms prints 1.20. A missed goal
  // is only printed; the exit status stays 0.
  std::printf("ratio: %.2f (goal: at most 1.20)\n", ours / theirs);
  return 0;
}
