// zodContact, zodControl, zodLocation, zodSensor, zodLog and zodConsole in
// the engine program, each against the real Linux service behind it: the
// address book is a vCard file the test reads, the pickers are answered with
// real pointer and key events, positions come from a real gpsd fed NMEA by
// the test, addresses from a local geocoding server, readings from a fake
// IIO folder, log lines reach a UDP listener and the system log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RealInput.h"
#include "platform/VCard.h"
#include "platform/gtk/AlertLayout.h"
#include "platform/gtk/PickerLayout.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::PickerMode;
using platform::Rect;
using platform::gtk::AlertLayout;
using platform::gtk::ContactPickerLayout;
using platform::gtk::DateSheetLayout;

constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 10s;
// The start image stays for 3 seconds after launch, over the page.
constexpr auto kSplashTime = 3500ms;
constexpr auto kDrawn = 700ms;
constexpr const char* kReady = "svc-e2e: ready";
constexpr const char* kTitle = "Services e2e";
// Clicks are aimed with layouts computed from this rectangle, so it has to match the width and
// height that writeWidget puts into config.xml.
const Rect kWindow{0, 0, 320, 480};
constexpr std::uint16_t kLogPort = 30050;

// Bands 60 points high, from the top: what a click there starts.
enum Band {
  // The order is that of the page's asks array. A click at y = band * 60 + 30 comes back as
  // floor(y / 60): kDateBand is 5, clicked at 330, and 330 / 60 gives 5 again. Eight bands of 60
  // fill the 480 points of the window.
  kAddBand,
  kSearchBand,
  kModifyBand,
  kDeleteBand,
  kPickerBand,
  kDateBand,
  kTimeBand,
  kSearchAgainBand
};

// The callbacks print "svc-e2e: " lines, which the fixture looks for in the engine's output;
// "ready" comes last, when they are all set. AUTO stays undefined unless writeWidget sets it; then
// the page starts location, sensors and logs by itself. The counters let only the first fix and
// the first reading of each sensor print, since later ones would repeat the lines.
const char* const kPage = R"HTML(<!DOCTYPE html><html><head><meta charset='utf-8'></head>
<body style='margin:0;height:100vh;background:#fff'><script>
function say(t) { console.log('svc-e2e: ' + t); }
var asks = [
  function () { zodContact.addItem('张伟', '13800138000', 'zw@example.cn'); },
  function () { zodContact.searchItem('张伟'); },
  function () { zodContact.modifyItem('Anna Smith', '555', 'anna@new.example'); },
  function () { zodContact.deleteItem('张伟'); },
  function () { zodContact.open(); },
  function () { zodControl.openDatePicker('2012', '2', '29'); },
  function () { zodControl.openTimePicker('8', '30'); },
  function () { zodContact.searchItem('Anna'); }
];
document.addEventListener('click', function (e) {
  var band = Math.floor(e.clientY / 60);
  say('click ' + band);
  if (asks[band]) { asks[band](); }
});
window.zodOnload = function () {
  zodContact.cbAddItem = function (op, type, v) { say('add ' + v); };
  zodContact.cbDeleteItem = function (op, type, v) { say('delete ' + v); };
  zodContact.cbModifyItem = function (op, type, v) { say('modify ' + v); };
  zodContact.cbSearchItem = function (op, type, v) { say('search ' + v); };
  zodContact.cbOpen = function (op, type, v) { say('open ' + v); };
  zodControl.cbOpenDatePicker = function (op, type, v) { say('date ' + v); };
  zodControl.cbOpenTimePicker = function (op, type, v) { say('time ' + v); };
  zodCorvane.cbError = function (op, code, text) { say('error ' + code); };
  var AUTO;
  if (AUTO) {
    var fixes = 0, accel = 0, magn = 0;
    zodLocation.onChange = function (lat, lon) {
      if (fixes++ === 0) { say('loc ' + lat + ',' + lon); zodLocation.getAddress(lat, lon); }
    };
    zodLocation.cbGetAddress = function (op, type, text) { say('addr ' + text); };
    zodSensor.onAccelerometerChange = function (x, y, z) {
      if (accel++ === 0) { say('accel ' + x + ',' + y + ',' + z); zodSensor.close('1'); }
    };
    zodSensor.onMagneticChange = function (x, y, z) {
      if (magn++ === 0) { say('magn ' + x + ',' + y + ',' + z); zodSensor.close('3'); }
    };
    zodLocation.openLocation();
    zodSensor.open('1', 'x');
    zodSensor.open('3', 'x');
    zodLog.sendLog('log line 日志');
    zodConsole.log('svc-e2e console 控制台');
  }
  say('ready');
};
</script></body></html>)HTML";

void writeWidget(const fs::path& dir, bool automatic) {
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\"30003005\" version=\"1.0.0\">\n"
                                       "  <name>"
                                    << kTitle
                                    << "</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <logServerIp>127.0.0.1</logServerIp>\n"
                                       "  <preference name=\"width\" value=\"320\"/>\n"
                                       "  <preference name=\"height\" value=\"480\"/>\n"
                                       "</widget>\n";
  std::string page = kPage;
  if (automatic) {
    // 9 is the length of "var AUTO;". The text has to stay in kPage exactly so: if find gave npos,
    // replace would throw.
    page.replace(page.find("var AUTO;"), 9, "var AUTO = true;");
  }
  std::ofstream(dir / "index.html") << page;
}

int centreX(const Rect& r) {
  return static_cast<int>(r.x + r.width / 2);
}
int centreY(const Rect& r) {
  return static_cast<int>(r.y + r.height / 2);
}

// A UDP socket on 127.0.0.1:`port` that keeps what it receives.
class UdpListener {
 public:
  explicit UdpListener(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~UdpListener() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  bool bound() const { return fd_ >= 0; }
  // The next datagram within `limit`; empty when none came.
  std::string receive(std::chrono::milliseconds limit) const {
    // Whole seconds and the rest in microseconds: 1500 ms gives 1 and 500000. A limit of 0 would
    // switch the timeout off and let recv block without end.
    timeval timeout{static_cast<time_t>(limit.count() / 1000),
                    static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::array<char, 65536> buffer{};
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
  }

 private:
  int fd_ = -1;
};

// A datagram socket at /dev/log where no system logger listens, taking the
// engine's syslog lines; removed again with the object.
class SyslogCatcher {
 public:
  SyslogCatcher() {
    std::error_code ec;
    // Either path shows that a logger is present. The object then stays idle with fd_ at -1, and
    // the destructor leaves the logger's socket file alone.
    if (fs::exists("/dev/log", ec) || fs::exists("/run/systemd/journal/socket", ec)) {
      return;
    }
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SyslogCatcher() {
    // close() does not remove the file of a bound Unix socket. Left behind, it would make the next
    // SyslogCatcher take it for a logger and stay idle.
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink("/dev/log");
    }
  }
  bool catching() const { return fd_ >= 0; }
  // Every line received within `limit`, joined.
  std::string received(std::chrono::milliseconds limit) const {
    UdpListenerLike reader{fd_};
    std::string all;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      all += reader.next(100ms) + "\n";
    }
    return all;
  }

 private:
  struct UdpListenerLike {
    int fd;
    std::string next(std::chrono::milliseconds limit) const {
      // The seconds are fixed at 0, so limit must be above 0 and below one second; 100 ms gives
      // 100000 microseconds.
      timeval timeout{0, static_cast<suseconds_t>(limit.count() * 1000)};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      std::array<char, 8192> buffer{};
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
    }
  };
  int fd_ = -1;
};

// Frames a sentence: the checksum is the XOR of the characters between "$" and "*", as two hex
// digits. For the body "AB" it is 0x41 ^ 0x42 = 0x03, giving "$AB*03" and CR LF. The body must
// come without "$" or "*".
std::string nmea(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) {
    sum ^= static_cast<unsigned char>(c);
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// Binds port 0, so the kernel picks an unused port, and reads the number back with getsockname.
// TCP and UDP ports are separate, so type has to be that of the later user. The socket is closed
// again, which lets another program bind the port.
std::uint16_t freePort(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class DeviceServicesE2eTest : public ::testing::Test {
 protected:
  // Writes the widget, runs the engine on it and returns once the page can take clicks. Files and
  // services the engine needs at launch have to be ready before the call. The test's own
  // environment entries come first, the common ones are added behind them.
  void start(bool automatic, std::vector<std::pair<std::string, std::string>> environment = {}) {
    writeWidget(widget, automatic);
    environment.emplace_back("CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE);
    environment.emplace_back("CORVANE_DEV_MODE", "NO");
    environment.emplace_back("CORVANE_CONTACTS_FILE", contacts.string());
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "200"},
        environment, folder.path());
    ASSERT_TRUE(engine->started() && engine->waitForOutput(kReady, kStartLimit)) << describe();
    window = RealInput::findWindow(kTitle, kReactionLimit);
    ASSERT_TRUE(window.has_value()) << describe();
    std::this_thread::sleep_for(kSplashTime);
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors();
  }
  // Counts whole lines from the beginning of the run. The newline in the search text keeps "click
  // 1" from matching "click 10", and leaves out a line still being written.
  int said(const std::string& line) const {
    const std::string out = engine->output();
    const std::string text = "svc-e2e: " + line + "\n";
    int count = 0;
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // times is a least total since launch, not a number of new lines; to wait for a repeat, the
  // caller adds to the earlier count, as open() does.
  bool pageSays(const std::string& line, int times = 1) const {
    return eventually([&] { return said(line) >= times; }, kReactionLimit);
  }
  // The first line the page printed that starts with `prefix`.
  std::string pageLine(const std::string& prefix) const {
    std::string found;
    eventually(
        [&] {
          const std::string out = engine->output();
          const auto at = out.find("svc-e2e: " + prefix);
          if (at == std::string::npos) {
            return false;
          }
          // 9 is the length of "svc-e2e: ", so the result still begins with prefix: "date " gives
          // "date {...}".
          const auto start = at + 9;
          found = out.substr(start, out.find('\n', start) - start);
          return true;
        },
        kReactionLimit);
    return found;
  }
  void open(Band band) {
    // Counted before the click, so that opening a band a second time waits for its own report and
    // not for the old line.
    const int clicks = said("click " + std::to_string(band));
    ASSERT_TRUE(window->click(160, band * 60 + 30));
    ASSERT_TRUE(pageSays("click " + std::to_string(band), clicks + 1)) << describe();
    std::this_thread::sleep_for(kDrawn);
  }
  // Taps "确定" (or "取消") of the confirmation that is up.
  void answer(size_t button) {
    // Index 0 is "取消" and 1 is "确定". The centre comes from the layout code for the kWindow size,
    // so this holds only while the window is not resized.
    const auto layout = AlertLayout::compute(kWindow, 2, AlertLayout::Field::None);
    ASSERT_TRUE(window->click(centreX(layout.buttons[button]), centreY(layout.buttons[button])));
  }
  // Reads the file anew on each call. Text that does not parse counts as an empty book, which the
  // size checks then report.
  std::vector<platform::vcard::Card> book() const {
    return platform::vcard::parse(readText(contacts))
        .value_or(std::vector<platform::vcard::Card>{});
  }

  // Declared first, because the paths below are built from it and because members are destroyed in
  // reverse order: the engine object goes before the folder it works in.
  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  fs::path contacts = folder / "contacts.vcf";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

// The steps share one book and build on each other: Anna Smith stays at index 0, 张伟 is added at
// index 1, and the delete at the end leaves only the first card.
TEST_F(DeviceServicesE2eTest, TheAddressBookChangesOnlyWhenTheUserAgrees) {
  std::ofstream(contacts) << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Smith\r\nN:Smith;Anna;;;\r\n"
                             "ORG:Example Ltd\r\nNOTE:met in Oslo\r\nTEL;TYPE=cell:111\r\n"
                             "TEL;TYPE=work:222\r\nEMAIL:anna@old.example\r\nEND:VCARD\r\n";
  start(false);

  // Add: "取消" changes nothing, "确定" writes the card.
  open(kAddBand);
  answer(0);
  // No answer is expected, so there is no line to wait for; after a fixed second the absence
  // counts.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(said("add 0"), 0);
  EXPECT_EQ(book().size(), 1u);
  open(kAddBand);
  answer(1);
  ASSERT_TRUE(pageSays("add 0")) << describe();
  auto cards = book();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(platform::vcard::displayName(cards[1]), "张伟");
  EXPECT_EQ(platform::vcard::firstPhone(cards[1]), "13800138000");
  EXPECT_EQ(platform::vcard::firstEmail(cards[1]), "zw@example.cn");

  // Search asks once for the widget.
  open(kSearchBand);
  answer(1);
  ASSERT_TRUE(pageSays(R"(search {"name":"张伟","email":"zw@example.cn","num":"13800138000"})"))
      << describe();

  // Modify keeps everything but the name, number and mail.
  open(kModifyBand);
  answer(1);
  ASSERT_TRUE(pageSays("modify 0")) << describe();
  cards = book();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(platform::vcard::firstPhone(cards[0]), "555");
  EXPECT_EQ(platform::vcard::firstEmail(cards[0]), "anna@new.example");
  ASSERT_NE(cards[0].first("ORG"), nullptr);
  ASSERT_NE(cards[0].first("NOTE"), nullptr);
  EXPECT_EQ(cards[0].first("NOTE")->value, "met in Oslo");

  // The second search of the run does not ask: it answers at once.
  open(kSearchAgainBand);
  ASSERT_TRUE(pageSays(R"(search {"name":"Anna Smith","email":"anna@new.example","num":"555"})"))
      << describe();

  // The picker: search for "smi", tap the one row left.
  open(kPickerBand);
  const auto picker = ContactPickerLayout::compute(kWindow);
  ASSERT_TRUE(window->click(centreX(picker.search), centreY(picker.search)));
  ASSERT_TRUE(window->type("smi"));
  std::this_thread::sleep_for(kDrawn);
  const Rect first = picker.row(kWindow, 0);
  ASSERT_TRUE(window->click(centreX(first), centreY(first)));
  ASSERT_TRUE(pageSays(R"(open {"name":"Anna Smith","email":"anna@new.example","num":"555"})"))
      << describe();

  // Delete.
  open(kDeleteBand);
  answer(1);
  ASSERT_TRUE(pageSays("delete 0")) << describe();
  cards = book();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(platform::vcard::displayName(cards[0]), "Anna Smith");
}

// Each sheet is cancelled first and confirmed afterwards, so a wrong reply to the cancel would
// already be in the output when it is checked.
TEST_F(DeviceServicesE2eTest, PickersAnswerAfterDoneAndNothingAfterCancel) {
  start(false);
  const auto date = DateSheetLayout::compute(kWindow, PickerMode::Date);
  open(kDateBand);
  ASSERT_TRUE(window->click(centreX(date.cancel), centreY(date.cancel)));
  std::this_thread::sleep_for(1s);
  open(kDateBand);
  ASSERT_TRUE(window->click(centreX(date.done), centreY(date.done)));
  const std::string chosen = pageLine("date ");
  EXPECT_NE(chosen.find(R"("year":2012,"month":2,"day":29,"hour":0,"minute":0,"second":0)"),
            std::string::npos)
      << describe();
  // substr(5) drops "date ", then said() has to find the same reply exactly once over both
  // openings of the sheet.
  EXPECT_EQ(said("date " + chosen.substr(5)), 1) << "nothing after 取消";

  const auto time = DateSheetLayout::compute(kWindow, PickerMode::Time);
  open(kTimeBand);
  ASSERT_TRUE(window->click(centreX(time.cancel), centreY(time.cancel)));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(engine->output().find("svc-e2e: time "), std::string::npos) << describe();
  open(kTimeBand);
  ASSERT_TRUE(window->click(centreX(time.done), centreY(time.done)));
  const std::string timeAnswer = pageLine("time ");
  EXPECT_NE(timeAnswer.find(R"("hour":8,"minute":30,"second":0)"), std::string::npos) << describe();

  // The window turned to landscape while the sheet is up: the sheet follows
  // it, and "完成" answers from its new place.
  open(kDateBand);
  ASSERT_TRUE(window->resize(480, 320));
  std::this_thread::sleep_for(1500ms);
  const auto turned = DateSheetLayout::compute(Rect{0, 0, 480, 320}, PickerMode::Date);
  ASSERT_TRUE(window->click(centreX(turned.done), centreY(turned.done)));
  // chosen still begins with "date " as pageSays expects. The total is 2 because the reply before
  // the turn printed the same line.
  EXPECT_TRUE(pageSays(chosen, 2)) << describe();
}

TEST_F(DeviceServicesE2eTest, LocationSensorsAndLogsFromTheirServices) {
  // gpsd, fed NMEA over UDP by this test.
  const std::uint16_t gpsdPort = freePort(SOCK_STREAM);
  const std::uint16_t nmeaPort = freePort(SOCK_DGRAM);
  fs::create_directories(folder / "gpsd");
  // -N keeps gpsd in the foreground as a child of this object, -n makes it read its source before
  // a client connects, and -S sets the port for clients.
  BackgroundProgram gpsd({"/usr/sbin/gpsd", "-N", "-n", "-S", std::to_string(gpsdPort),
                          "udp://127.0.0.1:" + std::to_string(nmeaPort)},
                         {}, folder.path() / "gpsd");
  ASSERT_TRUE(gpsd.started());
  std::atomic<bool> feeding{true};
  // The same fix is sent again every 200 ms, since datagrams sent before gpsd listens are lost and
  // the engine connects later still.
  std::thread feeder([&] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(nmeaPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NMEA packs degrees and minutes together: 3954.000 is 39 + 54 / 60 = 39.9 and 11624.000 is
    // 116 + 24 / 60 = 116.4. As 32-bit floats with six decimals these read 39.900002 and
    // 116.400002, the values expected below.
    const std::string fix = nmea("GPRMC,120000.00,A,3954.000,N,11624.000,E,0.0,0.0,171226,,,A") +
                            nmea("GPGGA,120000.00,3954.000,N,11624.000,E,1,08,1.0,50.0,M,0.0,M,,");
    while (feeding) {
      ::sendto(fd, fix.data(), fix.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(200ms);
    }
    ::close(fd);
  });
  // A geocoding service of the Nominatim kind.
  testing::ScriptedHttpServer geocoder;
  geocoder.serve("/reverse", {200, R"({"address":{"country":"中国","state":"北京市",)"
                                   R"("city":"北京市","suburb":"东城区","road":"长安街"}})"});
  // A fake IIO folder: an accelerometer lying flat, a magnetometer.
  const fs::path iio = folder / "iio";
  auto attributes = [&](const std::string& device,
                        std::vector<std::pair<std::string, std::string>> values) {
    fs::create_directories(iio / device);
    for (const auto& [name, value] : values) {
      std::ofstream(iio / device / name) << value << "\n";
    }
  };
  // Raw times scale is the reading: 1000 * 0.00980665 = 9.80665 m/s², which the page is to receive
  // as 10.
  attributes("iio:device0", {{"in_accel_x_raw", "0"},
                             {"in_accel_y_raw", "0"},
                             {"in_accel_z_raw", "1000"},
                             {"in_accel_scale", "0.00980665"}});
  // IIO gives magnetic fields in gauss, and one gauss is 100 microtesla: 20 * 0.01 = 0.2 gauss is
  // the 20 expected below, -5 gives -5 and 40 gives 40.
  attributes("iio:device1", {{"in_magn_x_raw", "20"},
                             {"in_magn_y_raw", "-5"},
                             {"in_magn_z_raw", "40"},
                             {"in_magn_scale", "0.01"}});
  // Both sockets have to be bound before start(), because the page logs while it loads and a
  // datagram without a receiver is lost. What arrives waits in the socket until it is read.
  UdpListener logServer(kLogPort);
  SyslogCatcher syslog;

  start(true, {{"CORVANE_GPSD", "127.0.0.1:" + std::to_string(gpsdPort)},
               {"CORVANE_GEOCODER_URL", geocoder.url("")},
               {"CORVANE_IIO_ROOT", iio.string()}});

  EXPECT_TRUE(pageSays("loc 39.900002,116.400002")) << describe();
  // The parts are joined by single spaces in the order country, state, city, suburb, road; state
  // and city stay even when equal.
  EXPECT_TRUE(pageSays("addr 中国 北京市 北京市 东城区 长安街")) << describe();
  EXPECT_TRUE(pageSays("accel 0,0,10")) << describe();
  EXPECT_TRUE(pageSays("magn 20,-5,40")) << describe();
  if (logServer.bound()) {
    EXPECT_EQ(logServer.receive(5s), "log line 日志");
  }
  const std::string consoleLine = "console log is svc-e2e console 控制台";
  if (syslog.catching()) {
    EXPECT_NE(syslog.received(2s).find(consoleLine), std::string::npos);
  } else if (fs::exists("/run/systemd/journal/socket")) {
    // A running journal: the line is read back from it.
    EXPECT_TRUE(eventually(
        [&] {
          const fs::path out = folder / "journal.txt";
          const std::string command =
              "journalctl -o cat --since=-5min > '" + out.string() + "' 2>/dev/null";
          return std::system(command.c_str()) == 0 &&
                 readText(out).find(consoleLine) != std::string::npos;
        },
        kReactionLimit));
  } else {
    std::cout << "note: a system logger listens at /dev/log; the console line is not read back\n";
  }
  // The flag has to be cleared before join(), or the feeder would never end; destroying a thread
  // that was not joined would end the program. The checks since the feeder began are EXPECT, so a
  // failed one still gets here.
  feeding = false;
  feeder.join();
}

TEST_F(DeviceServicesE2eTest, MissingServicesAnswerAtOnceAndNameTheirSettings) {
  const fs::path nothing = folder / "no-such-folder";
  start(true, {{"CORVANE_GPSD", "127.0.0.1:" + std::to_string(freePort(SOCK_STREAM))},
               {"CORVANE_IIO_ROOT", nothing.string()}});
  // The page keeps running; the engine log says what to set.
  EXPECT_TRUE(eventually(
      [&] {
        const std::string all =
            engine->output() + engine->errors() + readText(home / "tmp" / "log.txt");
        return all.find("CORVANE_GPSD") != std::string::npos &&
               all.find("CORVANE_IIO_ROOT") != std::string::npos;
      },
      kReactionLimit))
      << describe();
  EXPECT_EQ(said("loc 39.900002,116.400002"), 0);
  open(kSearchBand);
  answer(1);
  // No contacts file was written in this test; after "确定" the search still answers, with an empty
  // object.
  EXPECT_TRUE(pageSays("search {}")) << describe();
}

}  // namespace
}  // namespace corvane::e2e
