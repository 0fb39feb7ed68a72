/*
 * Runs an AppCenter against a local HTTP server with prepared replies and checks what reaches the
 * screen, the database, the disk, the scripts for the root view and the server's record of
 * requests. A test acts as the user would, by opening, tapping or answering an alert, then turns
 * the GLib loop until a condition holds, because replies arrive through that loop. The server's
 * handlers and the center's hooks read the fixture's fields when called, so changing listStatus,
 * reportStatus or now changes the next answer.
 */
#include "appcenter/AppCenter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appcenter/KeptStartReports.h"
#include "archive/TestArchive.h"
#include "net/CurlHttpClient.h"
#include "platform/PullRefreshHeader.h"
#include "platform/test/TestPlatform.h"
#include "support/GlibLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::HttpExchange;
using testing::ScriptedReply;

constexpr std::int64_t kNow = 1'800'000'000'000;  // a fixed "now" in ms
const std::string kApp = "20001";

// Reads in binary so archives come back byte for byte. A file that cannot be opened gives an empty
// string, so a comparison with its expected content fails instead of throwing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An app center against a scripted server, with a main widget "12345" whose
// my-space value shows the more-apps entry.
class AppCenterTest : public ::testing::Test {
 protected:
  AppCenterTest() {
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Library");
    main->appId = "12345";
    // 3 sets the bits 1 and 2. A later test sets 1 alone and loses the more-apps tile, so 2 is the
    // bit that tile needs.
    main->showMySpace = 3;
    makeCenter();
    listApps({kApp});
    server.serve("/myspace/getMyAppList.action", ScriptedReply(200, R"({"myAppList":[]})"));
    server.serve("/apps/20001/icon", ScriptedReply(200, "PNGDATA"));
    // The key holds "&" and "'" on purpose: the first would split a query and the second would end
    // a quoted script text, so a missing escape shows up in the login test.
    server.serve("/oauth2/getTxSessionKey.do", ScriptedReply(200, R"({"txSessionKey":"k&1'"})"));
    for (const char* path :
         {"/myspace/installWidget.action", "/myspace/unInstallWidget.action",
          "/myspace/startWidget.action", "/myspace/delayInstallWidget.action",
          "/myspace/delayUnInstallWidget.action", "/myspace/delayStartWidget.action"}) {
      // reportStatus is read for each request, so a test can make reports fail and then work again
      // without setting the handlers anew.
      server.on(path, [this](const HttpExchange&) { return ScriptedReply(reportStatus, "ok"); });
    }
    serveArchive(goodArchive(kApp));
  }

  void makeCenter() {
    // Destroys the old center before the new one is built on the same folders; plain assignment
    // would leave both alive for a moment. A test that changes limits calls makeCenter again to
    // have them used.
    center.reset();
    AppCenterSetup setup{server.url(""), home / "Documents", home / "Library", limits};
    AppCenterHooks hooks;
    hooks.mainWidget = [this] { return main; };
    hooks.evaluateInRootView = [this](const std::string& script) { scripts.push_back(script); };
    hooks.forgetWidget = [this](const std::string& appId) { forgotten.push_back(appId); };
    hooks.nowMs = [this] { return now; };
    center = std::make_unique<AppCenter>(plat, http, setup, std::move(hooks));
  }

  void listApps(const std::vector<std::string>& appIds) {
    std::string list;
    for (const std::string& appId : appIds) {
      if (!list.empty())
        list += ",";
      list += R"({"appId":")" + appId + R"(","id":"soft-)" + appId + R"(","name":"App )" + appId +
              R"(","size":"1","createMethod":"0","downloadUrl":")" +
              server.url("/apps/" + appId + ".zip") + R"(","iconLoc":")" +
              server.url("/apps/" + appId + "/icon") + R"("})";
    }
    // The handler below reads listStatus and listBody at each request, so a test can replace the
    // body directly, even with text that is not JSON, without calling listApps again.
    listBody = R"({"recommendAppList":[)" + list + "]}";
    server.on("/myspace/getAppList.action",
              [this](const HttpExchange&) { return ScriptedReply(listStatus, listBody); });
  }

  std::string goodArchive(const std::string& appId) {
    const fs::path zip = scratch / (appId + "-good.zip");
    // Every entry sits under a folder named after the app id, which an install expects: an archive
    // with only another widget's folder is refused in the bad archives test.
    testing::writeTestArchive(zip, {{appId + "/config.xml", "<widget appId=\"" + appId + "\"/>"},
                                    {appId + "/index.html", "<html>hello</html>"}});
    return readFile(zip);
  }

  void serveArchive(std::string bytes, bool ranges = false) {
    ScriptedReply reply(200, std::move(bytes), {{"Content-Type", "application/zip"}});
    // With ranges on, the server can answer a request for the rest of the file, which a resumed
    // download needs.
    reply.honourRanges = ranges;
    server.serve("/apps/" + kApp + ".zip", reply);
  }

  bool run(const std::function<bool()>& done) { return testing::runGlibUntil(done); }
  // Gives late work 150 ms to show itself. Use it before checking that something did not happen,
  // such as a second request, as there is no condition to wait for in that case.
  void settle() { testing::runGlibFor(std::chrono::milliseconds(150)); }

  int requestsTo(const std::string& path) const {
    int count = 0;
    for (const HttpExchange& exchange : server.exchanges()) {
      // Drops the query before comparing, so "/a?x=1" counts as "/a". Without a "?" find returns
      // npos and substr keeps the whole target.
      if (exchange.target.substr(0, exchange.target.find('?')) == path)
        ++count;
    }
    return count;
  }
  std::vector<HttpExchange> exchangesTo(const std::string& path) const {
    std::vector<HttpExchange> found;
    for (const HttpExchange& exchange : server.exchanges()) {
      if (exchange.target.substr(0, exchange.target.find('?')) == path)
        found.push_back(exchange);
    }
    return found;
  }

  // Logs "7" in through the login widget, as its page would.
  void logIn() {
    plat.settingsStore.values["spuid"] = "7";
    const fs::path keyFile = home / "Library" / "AppCenter" / "session-key";
    fs::create_directories(keyFile.parent_path());
    { std::ofstream(keyFile) << "key-7"; }
    // Replaces the file's rights with read and write for the owner alone. This is needed for the
    // key to be used at all: the last test adds one more right and the center then gives no key.
    fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
  }

  // An ASSERT inside a helper returns from the helper only. After a failure here the calling test
  // still goes on, so its later failures may just follow from this one.
  void openAndWaitForList() {
    center->open();
    ASSERT_TRUE(run([&] { return !center->recommended().empty(); }));
    settle();
  }

  // Installs kApp by a tap of a logged-in user.
  void installByTap() {
    // Needs a logged-in user and a list that has arrived: logged out, the tap fetches a session
    // key for the login widget first, and no archive is downloaded before the login.
    center->appItemClick(kApp);
    ASSERT_TRUE(run([&] { return fs::exists(widgets() / kApp / "index.html"); }));
    settle();
  }

  fs::path widgets() const { return home / "Documents" / "widgets"; }
  const platform::test::TestAppCenterUi& screen() const { return plat.appCenterScreen; }

  testing::TempDir home;
  testing::TempDir scratch;
  testing::ScriptedHttpServer server;
  platform::test::TestPlatform plat;
  net::CurlHttpClient http;
  ExtractLimits limits;
  WidgetPtr main = std::make_shared<WWidget>();
  // Declared after the server, the platform and the HTTP client, so it is destroyed while the
  // objects it refers to still exist.
  std::unique_ptr<AppCenter> center;
  std::vector<std::string> scripts;
  std::vector<std::string> forgotten;
  std::int64_t now = kNow;
  int listStatus = 200;
  std::string listBody;
  int reportStatus = 200;
};

TEST_F(AppCenterTest, ShowsTheServersAppsAndAsksForTheListOnlyEveryTwoDays) {
  openAndWaitForList();
  EXPECT_TRUE(screen().isShowing);
  ASSERT_EQ(screen().recommended.size(), 8u);  // one app, six placeholders, more apps
  EXPECT_EQ(screen().recommended[0].appId, kApp);
  EXPECT_EQ(screen().recommended[0].name, "App 20001");
  EXPECT_EQ(readFile(screen().recommended[0].iconFile), "PNGDATA");
  EXPECT_EQ(screen().recommended[7].appId, "9999997");
  // The row is kept for the next opening.
  ASSERT_EQ(center->store()->recommendedApps().size(), 1u);
  EXPECT_EQ(center->store()->recommendedApps()[0].softwareId, "soft-20001");

  center->appCenterCloseBtnClick();
  // One day is 86,400,000 ms, too short for the center to ask again. The count therefore stays 1
  // and the row shown next comes from what was stored.
  now += 24LL * 3600 * 1000;
  center->open();
  settle();
  EXPECT_EQ(requestsTo("/myspace/getAppList.action"), 1);
  EXPECT_EQ(screen().recommended[0].appId, kApp);  // drawn from the database

  // A reload the user asks for goes to the server whatever the age of the list, so the count rises
  // to 2 on the same day.
  center->notifyAppCenterReloadData();
  ASSERT_TRUE(run([&] { return screen().refreshesDone == 1; }));
  EXPECT_EQ(requestsTo("/myspace/getAppList.action"), 2);

  // The refresh header's last-update line is now's, and it is kept.
  ASSERT_TRUE(screen().events.lastUpdated);
  // The clock hook gives milliseconds and localtime_r takes seconds: 1,800,086,400,000 becomes
  // 1,800,086,400. The expected text is built in the machine's own time zone, so the test holds in
  // any zone.
  const std::time_t seconds = static_cast<std::time_t>(now / 1000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  const std::string line = screen().events.lastUpdated();
  EXPECT_EQ(line, platform::lastUpdatedText(parts));
  EXPECT_TRUE(line.starts_with("上次更新时间: ")) << line;
  EXPECT_EQ(plat.settingsStore.values["refreshView_LastRefresh"], line);
}

TEST_F(AppCenterTest, TheNetworkIndicatorShowsWhileTheServerIsAsked) {
  logIn();
  center->open();
  EXPECT_TRUE(screen().networkActivity);  // both lists are on their way
  // Both conditions are needed: the apps may be in while the user's own list is still on its way,
  // and the indicator goes off only when both requests have ended.
  ASSERT_TRUE(run([&] { return !center->recommended().empty() && !screen().networkActivity; }));

  ScriptedReply slow(200, goodArchive(kApp), {{"Content-Type", "application/zip"}});
  // Holds the archive back for 300 ms, so the indicator is read while the download is certainly
  // under way.
  slow.delay = std::chrono::milliseconds(300);
  server.serve("/apps/" + kApp + ".zip", slow);
  center->appItemClick(kApp);
  EXPECT_TRUE(screen().networkActivity);
  ASSERT_TRUE(run([&] { return fs::exists(widgets() / kApp / "index.html"); }));
  // There is no settle before this check, so the indicator must already be off when the unpacked
  // page is first seen.
  EXPECT_FALSE(screen().networkActivity);

  // A server that is gone turns it off too.
  server.stop();
  center->notifyAppCenterReloadData();
  EXPECT_TRUE(screen().networkActivity);
  ASSERT_TRUE(run([&] { return screen().refreshesDone == 1; }));
  EXPECT_FALSE(screen().networkActivity);
}

TEST_F(AppCenterTest, BadListRepliesAreToldAndChangeNothingStored) {
  openAndWaitForList();
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string notice;
  };
  // "-1" is a valid answer and brings no notice, while an empty list has a notice of its own. The
  // first three are failures and share one text. In all five the row stored earlier has to
  // survive.
  const std::vector<Case> cases{
      {"garbage", 200, "<html>oops", "获取信息失败"},
      {"server error", 500, "{}", "获取信息失败"},
      {"no list member", 200, R"({"other":1})", "获取信息失败"},
      {"nothing now", 200, "-1", ""},
      {"empty list", 200, R"({"recommendAppList":[]})", "暂无应用"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listStatus = c.status;
    listBody = c.body;
    // refreshesDone keeps counting through the table, so each row waits for one more than it
    // found. Five rows make 5, and the stopped server below makes the sixth.
    const int before = screen().refreshesDone;
    center->notifyAppCenterReloadData();
    ASSERT_TRUE(run([&] { return screen().refreshesDone == before + 1; }));
    EXPECT_EQ(screen().notice, c.notice);
    EXPECT_EQ(center->store()->recommendedApps().size(), 1u);
  }
  // A server that is gone.
  server.stop();
  center->notifyAppCenterReloadData();
  ASSERT_TRUE(run([&] { return screen().refreshesDone == 6; }));
  EXPECT_EQ(screen().notice, "获取信息失败");
}

TEST_F(AppCenterTest, MoreThanSevenAppsKeepTheMoreAppsEntry) {
  listApps({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  center->open();
  ASSERT_TRUE(run([&] { return center->recommended().size() == 9; }));
  // Nine apps and the more-apps tile make 10, with no placeholders. Those only fill the row up to
  // seven, as with the single app of the first test: 1 + 6 + 1 = 8.
  ASSERT_EQ(screen().recommended.size(), 10u);
  EXPECT_EQ(screen().recommended.back().look, platform::AppTile::Look::MoreApps);
  main->showMySpace = 1;  // the more-apps bit off
  center->notifyAppCenterReloadData();
  ASSERT_TRUE(run([&] { return screen().refreshesDone == 1; }));
  EXPECT_EQ(screen().recommended.size(), 9u);
}

TEST_F(AppCenterTest, TapLoggedOutLogsInThenDownloadsAndKeepsTheKeyPrivate) {
  openAndWaitForList();
  center->appItemClick(kApp);
  ASSERT_TRUE(run([&] { return !scripts.empty(); }));
  // The key and the portal id reach the login widget as one escaped text.
  EXPECT_EQ(scripts.back(),
            R"(zodWidget.startWidget("9999998","0","",'txSessionKey=k\&1\'\&appId=12345');)");
  EXPECT_EQ(screen().wait, "请稍候");
  center->hideLoading(0, AppCenter::kLoginAppId);

  // The script was only recorded and no login page runs, so the test itself reports the login the
  // widget would send. The tap made before it is still remembered and leads to the download.
  center->userLoginSuccess(R"({"uid":"7","fromDomain":"d"})");
  EXPECT_TRUE(center->userHasLogin());
  ASSERT_TRUE(run([&] { return fs::exists(widgets() / kApp / "index.html"); }));
  settle();
  EXPECT_EQ(plat.settingsStore.values["spuid"], "7");
  EXPECT_EQ(plat.settingsStore.values["fromDomain"], "d");
  // The user's id goes into the settings but the key does not; it is kept in a file of its own,
  // checked next.
  EXPECT_FALSE(plat.settingsStore.values.contains("sessionKey"));
  const fs::path keyFile = home / "Library" / "AppCenter" / "session-key";
  EXPECT_EQ(readFile(keyFile), "k&1'");
  struct stat facts {};
  ASSERT_EQ(::stat(keyFile.c_str(), &facts), 0);
  // The mask removes the file type bits from st_mode and leaves the rights: 0600, nothing for
  // group or others.
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  EXPECT_EQ(center->sessionKey(), "k&1'");

  EXPECT_TRUE(center->store()->isInstalled("7", kApp));
  ASSERT_EQ(requestsTo("/myspace/installWidget.action"), 1);
  const std::string report = exchangesTo("/myspace/installWidget.action")[0].target;
  // %26 is "&" and %27 is "'". Sent as it is, the "&" would end the parameter after "k". The next
  // check shows that the report names the app by the server's software id, not by its app id.
  EXPECT_NE(report.find("txSessionKey=k%261%27"), std::string::npos) << report;
  EXPECT_NE(report.find("intallAppId=soft-20001"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(center->dataDir() / (kApp + ".zip")));
  ASSERT_EQ(screen().mine.size(), 1u);
  EXPECT_EQ(screen().mine[0].look, platform::AppTile::Look::App);

  // The one tap also starts it once installed; the start is reported once
  // it has loaded.
  const std::string start = R"(zodWidget.startWidget("20001","0","","");)";
  EXPECT_EQ(scripts.back(), start);
  EXPECT_EQ(screen().wait, "请稍候...");
  center->hideLoading(0, kApp);
  EXPECT_EQ(screen().wait, "");
  ASSERT_TRUE(run([&] { return requestsTo("/myspace/startWidget.action") == 1; }));

  // Later taps start it without downloading again.
  const size_t before = scripts.size();
  center->appItemClick(kApp);
  // One more script and still one request for the archive: the tap went straight to the start.
  ASSERT_EQ(scripts.size(), before + 1);
  EXPECT_EQ(scripts.back(), start);
  EXPECT_EQ(requestsTo("/apps/" + kApp + ".zip"), 1);
}

TEST_F(AppCenterTest, AnInstallEndingAfterTheScreenClosedStartsNothing) {
  logIn();
  openAndWaitForList();
  center->appItemClick(kApp);
  // Closed before the loop has turned, so the download cannot have finished. The install still
  // completes and is stored; only the start that would follow it is dropped.
  center->appCenterCloseBtnClick();
  ASSERT_TRUE(run([&] { return center->store()->isInstalled("7", kApp); }));
  settle();
  EXPECT_TRUE(fs::exists(widgets() / kApp / "index.html"));
  for (const std::string& script : scripts)
    EXPECT_EQ(script.find("startWidget"), std::string::npos) << script;
  EXPECT_FALSE(center->startWgtShowLoading());
}

TEST_F(AppCenterTest, AFailedSessionKeyFetchSaysSoOnce) {
  // Status 200 with a body that is not JSON, so the failure has to be found in the content and not
  // in the status.
  server.serve("/oauth2/getTxSessionKey.do", ScriptedReply(200, "not json"));
  openAndWaitForList();
  center->appCenterSetting();
  ASSERT_TRUE(run([&] { return plat.alertBox.current.has_value(); }));
  EXPECT_EQ(plat.alertBox.current->message, "获取信息失败");
  EXPECT_EQ(screen().wait, "");
  EXPECT_FALSE(center->startWgtShowLoading());
  EXPECT_TRUE(scripts.empty());
}

TEST_F(AppCenterTest, BadArchivesLeaveNothingInstalledAndTheNextTryWorks) {
  logIn();
  openAndWaitForList();
  struct Case {
    const char* name;
    std::string archive;
    bool truncate;
  };
  const fs::path slip = scratch / "slip.zip";
  // Below the widgets folder, "20001/../../evil.txt" climbs two levels and lands in Documents,
  // which is where the loop looks for evil.txt.
  testing::writeTestArchive(slip,
                            {{kApp + "/config.xml", "<widget/>"}, {kApp + "/../../evil.txt", "x"}});
  const fs::path other = scratch / "other.zip";
  testing::writeTestArchive(other, {{"30003/config.xml", "<widget/>"}});
  const fs::path big = scratch / "big.zip";
  // 300,000 bytes once unpacked, three times the 100,000 set as the limit below.
  testing::writeTestArchive(big, {{kApp + "/big.bin", std::string(300'000, 'a')}});
  const std::vector<Case> cases{
      {"garbage", "this is not a zip", false},
      {"truncated", goodArchive(kApp), true},
      {"zip slip", readFile(slip), false},
      {"another widget's folder", readFile(other), false},
      {"over the unzip limit", readFile(big), false},
  };
  limits.maxBytes = 100'000;
  makeCenter();
  center->open();
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.archive;
    // Half the bytes in a reply that ends normally: the transfer succeeds and the archive itself
    // is broken. The test after this one covers a connection that drops.
    if (c.truncate)
      bytes.resize(bytes.size() / 2);
    serveArchive(bytes);
    center->appItemClick(kApp);
    ASSERT_TRUE(run([&] { return screen().mine.empty() && plat.alertBox.current; }));
    plat.alertBox.choose(0);
    EXPECT_EQ(screen().notice, "安装失败");
    EXPECT_FALSE(fs::exists(widgets() / kApp));
    EXPECT_FALSE(fs::exists(home / "Documents" / "evil.txt"));
    EXPECT_FALSE(fs::exists(widgets() / "30003"));
    EXPECT_FALSE(center->store()->isInstalled("7", kApp));
    // Neither the finished nor the partial archive may stay. Unlike after a dropped connection,
    // these bytes are bad, and a next download that resumed from them would be bad as well.
    EXPECT_FALSE(fs::exists(center->dataDir() / (kApp + ".zip")));
    EXPECT_FALSE(fs::exists(center->dataDir() / "temp" / ("widget_" + kApp + ".zip")));
  }
  // The same center with the same limits then installs a good archive, which shows that the
  // failures left no state that blocks the app.
  serveArchive(goodArchive(kApp));
  installByTap();
  EXPECT_TRUE(center->store()->isInstalled("7", kApp));
}

TEST_F(AppCenterTest, AFailedDownloadSaysSoAndResumesFromThePartialArchive) {
  logIn();
  openAndWaitForList();
  const std::string archive = goodArchive(kApp);
  ScriptedReply dying(200, archive, {{"Content-Type", "application/zip"}});
  // The connection ends after half the archive. The partial file is kept this time, because what
  // did arrive is good.
  dying.dropAfter = archive.size() / 2;
  server.serve("/apps/" + kApp + ".zip", dying);
  center->appItemClick(kApp);
  ASSERT_TRUE(run([&] { return plat.alertBox.current.has_value(); }));
  EXPECT_EQ(plat.alertBox.current->title, "下载失败");
  EXPECT_EQ(plat.alertBox.current->message, "请检查网络连接");
  plat.alertBox.choose(0);
  EXPECT_TRUE(screen().mine.empty());
  const fs::path partial = center->dataDir() / "temp" / ("widget_" + kApp + ".zip");
  ASSERT_TRUE(fs::exists(partial));
  EXPECT_GT(fs::file_size(partial), 0u);

  serveArchive(archive, /*ranges=*/true);
  installByTap();
  const auto downloads = exchangesTo("/apps/" + kApp + ".zip");
  ASSERT_EQ(downloads.size(), 2u);
  // The resume starts at the number of bytes already on disk: for an archive of 400 bytes the
  // partial file holds 200 and the header is "bytes=200-". Asking from 0 would fetch the first
  // half twice.
  EXPECT_EQ(downloads[1].headers.at("range"), "bytes=" + std::to_string(archive.size() / 2) + "-");
  EXPECT_EQ(screen().progress.at(kApp), 1.0);
}

TEST_F(AppCenterTest, UndeliveredReportsAreKeptAndSentOnTheNextOpening) {
  logIn();
  openAndWaitForList();
  // Set after the list has loaded, so only the reports fail. The install itself still succeeds,
  // and its report is kept for later.
  reportStatus = 503;
  installByTap();
  center->appItemClick(kApp);
  center->hideLoading(0, kApp);
  ASSERT_TRUE(run([&] { return requestsTo("/myspace/startWidget.action") == 1; }));
  settle();
  // Install and start reports are kept in separate places, one each here; the removal further down
  // adds a third kind. Each kind has its own batch address.
  EXPECT_EQ(center->store()->keptInstallReports("7").size(), 1u);
  EXPECT_EQ(KeptStartReports(center->store()->handle(), "7").read().reports.size(), 1u);

  // Removal after a long press and "确定".
  center->askToRemove(kApp);
  ASSERT_TRUE(plat.alertBox.current.has_value());
  EXPECT_EQ(plat.alertBox.current->title, "删除该应用");
  center->askToRemove(kApp);  // ignored while the question shows
  plat.alertBox.choose(0);
  EXPECT_FALSE(fs::exists(widgets() / kApp));
  EXPECT_TRUE(screen().mine.empty());
  ASSERT_TRUE(run([&] { return requestsTo("/myspace/unInstallWidget.action") == 1; }));
  settle();
  EXPECT_EQ(center->store()->keptRemovalReports("7").size(), 1u);
  EXPECT_TRUE(forgotten.empty());

  // The next opening sends the three batches with POST.
  reportStatus = 200;
  center->appCenterCloseBtnClick();
  center->open();
  ASSERT_TRUE(run([&] {
    return requestsTo("/myspace/delayInstallWidget.action") == 1 &&
           requestsTo("/myspace/delayUnInstallWidget.action") == 1 &&
           requestsTo("/myspace/delayStartWidget.action") == 1;
  }));
  settle();
  for (const char* path :
       {"/myspace/delayInstallWidget.action", "/myspace/delayUnInstallWidget.action",
        "/myspace/delayStartWidget.action"}) {
    SCOPED_TRACE(path);
    const HttpExchange batch = exchangesTo(path)[0];
    EXPECT_EQ(batch.method, "POST");
    const auto json = nlohmann::json::parse(batch.body);
    ASSERT_TRUE(json.is_array());
    // One entry per batch, since one report of each kind was kept. The entry carries the key that
    // logIn wrote to the file.
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].value("txSessionKey", ""), "key-7");
  }
  // Once the server has answered 200 the kept reports are gone, so the next opening does not send
  // them twice.
  EXPECT_TRUE(center->store()->keptInstallReports("7").empty());
  EXPECT_TRUE(center->store()->keptRemovalReports("7").empty());
  EXPECT_TRUE(KeptStartReports(center->store()->handle(), "7").read().reports.empty());
}

TEST_F(AppCenterTest, NoBatchWithoutNetworkAndNoStartReportForTheBuiltInWidgets) {
  logIn();
  openAndWaitForList();
  reportStatus = 500;
  installByTap();
  center->appCenterCloseBtnClick();
  // Only the platform's network state changes; the server still runs and could answer. No request
  // at all therefore means the center looked at that state first, and the kept report is not lost.
  plat.network.connected = false;
  center->open();
  settle();
  EXPECT_EQ(requestsTo("/myspace/delayInstallWidget.action"), 0);
  EXPECT_EQ(center->store()->keptInstallReports("7").size(), 1u);

  center->appItemClick(AppCenter::kMoreAppsAppId);
  ASSERT_TRUE(plat.alertBox.current.has_value());
  EXPECT_EQ(plat.alertBox.current->message, "获取信息失败");
  plat.alertBox.choose(0);

  plat.network.connected = true;
  // Connected and logged in, with a start that succeeded, which is when an ordinary app's start is
  // reported. The count of 0 is thus due to the built-in id alone.
  center->appItemClick(AppCenter::kMoreAppsAppId);
  center->hideLoading(0, AppCenter::kMoreAppsAppId);
  settle();
  EXPECT_EQ(requestsTo("/myspace/startWidget.action"), 0);
}

TEST_F(AppCenterTest, AStartOfAMissingWidgetSaysSo) {
  logIn();
  openAndWaitForList();
  installByTap();
  center->appItemClick(kApp);
  // The other tests pass 0 for a start that worked. A status of 1 brings the message that the app
  // is not installed, even though its files are there in this test.
  center->hideLoading(1, kApp);
  ASSERT_TRUE(plat.alertBox.current.has_value());
  EXPECT_EQ(plat.alertBox.current->title, "提示");
  EXPECT_EQ(plat.alertBox.current->message, "该程序还没有安装");
}

TEST_F(AppCenterTest, LoggingOutForgetsTheUserAndTheKey) {
  logIn();
  openAndWaitForList();
  installByTap();
  // Logging out has to clear three places: the stored user id, the key file on disk and the tiles
  // shown for that user.
  center->loginOut();
  EXPECT_FALSE(center->userHasLogin());
  EXPECT_FALSE(center->sessionKey());
  EXPECT_FALSE(plat.settingsStore.values.contains("spuid"));
  EXPECT_TRUE(screen().mine.empty());
  EXPECT_FALSE(fs::exists(home / "Library" / "AppCenter" / "session-key"));
}

TEST_F(AppCenterTest, AKeyFileOthersCanReadIsNotUsed) {
  logIn();
  // The add option keeps the owner's rights, so 0600 becomes 0604. The owner can still read the
  // file, and the extra right alone makes the center give no key.
  fs::permissions(home / "Library" / "AppCenter" / "session-key", fs::perms::others_read,
                  fs::perm_options::add);
  EXPECT_FALSE(center->sessionKey());
}

}  // namespace
}  // namespace corvane
