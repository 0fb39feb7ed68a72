/*
 * Drives PlatformRegistration through its server exchanges with a scripted HTTP client and a
 * widget database in a temporary folder. Requests pile up in the client's list, and a test answers
 * or fails them by index, which runs the registration's callbacks at once, so any follow-up
 * request is already in the list when the call returns. Results are checked in two places: the
 * database, reopened for each look, and the vectors filled by the hooks. The fixture starts with a
 * main widget that has not been registered, and tests of later starts store the ids first.
 */
#include "app/PlatformRegistration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

// Used both in the settings and in the test's own md5Str call; the two digests agree only with the
// same salts.
const RegistrationSalts kSalts = {"vRe4MIwTXVBDMSUn67cViI", "EDhOAKsmkC8POeKlaf3oB",
                                  "LNofqAAlretAcns9yGF5rq", "bQmB4V6qGI6TbtL2mXpwYc"};

// An HTTP client whose requests the test answers, fails or sees cancelled.
class ScriptedClient : public net::HttpClient {
 public:
  // One request as the client saw it. The flag is shared with the transfer handle, so it can still
  // be read after the handle is gone.
  struct Sent {
    std::string url;
    net::HttpEvents events;
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
  };
  // Stands for a running request: destroying the handle is what counts as cancelling it.
  class Transfer : public net::HttpTransfer {
   public:
    explicit Transfer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    ~Transfer() override { *cancelled_ = true; }
    // Answered requests are not cancelled by their handle going away.
    std::shared_ptr<bool> cancelled_;
  };

  // Each request passes through here, so the method and the 90 second timeout are checked for all
  // three exchanges. Nothing is answered yet; the request waits in the list.
  std::unique_ptr<net::HttpTransfer> start(net::HttpRequest request,
                                           net::HttpEvents events) override {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.timeout, std::chrono::milliseconds(90'000));
    sent.push_back(Sent{request.url, std::move(events)});
    return std::make_unique<Transfer>(sent.back().cancelled);
  }

  // Delivers the body, if anyone listens for it, and then the outcome, as for a completed request
  // with any status, 400 and 500 included.
  void answer(std::size_t index, long status, const std::string& body) {
    ASSERT_LT(index, sent.size());
    // A copy, because onDone may start the next request, and the push into the list can move its
    // elements while the callback is still running.
    auto events = sent[index].events;
    *sent[index].cancelled = false;
    // The entry gets a flag of its own, so the handle's later destruction sets the old one and the
    // request does not look cancelled.
    sent[index].cancelled = std::make_shared<bool>(false);
    if (events.onBody)
      events.onBody(body);
    events.onDone(net::HttpOutcome{true, status, ""});
  }
  // Reports an outcome without any HTTP status, which the registration treats differently from an
  // error status: this one is retried, a 400 is not.
  void failNoResponse(std::size_t index) {
    ASSERT_LT(index, sent.size());
    auto events = sent[index].events;
    sent[index].cancelled = std::make_shared<bool>(false);
    events.onDone(net::HttpOutcome{false, 0, "could not connect"});
  }
  bool cancelled(std::size_t index) const { return *sent.at(index).cancelled; }

  std::vector<Sent> sent;
};

class PlatformRegistrationTest : public ::testing::Test {
 protected:
  // Creates the table and a main widget without widgetId or corvaneId, so a test begins as a first
  // start unless it stores them itself.
  PlatformRegistrationTest() {
    std::filesystem::create_directories(dir / "Documents");
    std::filesystem::create_directories(dir / "Corvane.app");
    WidgetSQL sql = registry();
    sql.createWgtTable();
    WWidget main;
    main.appId = "12345";
    main.ver = "1.0";
    main.channelCode = "ch";
    main.imei = "dev-42";
    main.wgtType = kWgtTypeMain;
    main.widgetPath = "widget";
    main.showMySpace = 1;
    EXPECT_TRUE(sql.insertWgt(main));
  }

  // Opens the same database file anew on each call, so a test reads what was really stored and not
  // a copy held by the registration.
  WidgetSQL registry() const {
    WidgetSQL sql(WidgetFolders{.resourceFolder = (dir / "Corvane.app").string(),
                                .documentsFolder = (dir / "Documents").string()});
    sql.Open_database(WidgetSQL::kDatabaseName);
    return sql;
  }
  // Gives null when there is no main widget; the row is a snapshot, so it has to be fetched again
  // after an exchange.
  WidgetPtr mainRow() const {
    auto rows = registry().selectWgtByType(kWgtTypeMain);
    return rows.empty() ? nullptr : rows.front();
  }

  // The hooks capture the fixture, and the tests keep the result in a local variable, so it is
  // gone before the members the hooks write to.
  std::unique_ptr<PlatformRegistration> make() {
    PlatformRegistration::Hooks hooks{
        .openRegistry = [this] { return registry(); },
        .mainWidget = [this] { return mainRow(); },
        .mySpaceChanged = [this](int value) { mySpaceChanges.push_back(value); },
        .adStatusChanged = [this](int value) { adStatuses.push_back(value); },
        .log = [this](const std::string& line) { logs.push_back(line); },
    };
    return std::make_unique<PlatformRegistration>(client,
                                                  RegistrationSettings{.baseUrl = "http://reg.test",
                                                                       .salts = kSalts,
                                                                       .engineVersion = "0.1.0",
                                                                       .screenSize = "400*700",
                                                                       .deviceId = "dev-42"},
                                                  std::move(hooks));
  }

  testing::TempDir dir;
  ScriptedClient client;
  std::vector<int> mySpaceChanges;
  std::vector<int> adStatuses;
  std::vector<std::string> logs;
};

// Both switches are 1, which the tests expect to be stored as showMySpace 3.
constexpr const char* kReport =
    "<report>\n\t<mySpaceStatus>1</mySpaceStatus>\n\t<mySpaceMoreApp>1</mySpaceMoreApp>"
    "<widgetAdStatus>1</widgetAdStatus></report>";

TEST_F(PlatformRegistrationTest, FirstStartRunsTheThreeExchangesInOrderAndStoresTheirResults) {
  auto registration = make();
  registration->corvaneRegist();
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0].url,
            "http://reg.test/mobile/wg-reg.wg?ver=0.1.0&screenSize=400*700&imei=dev-42");
  // The id as an attribute on any element is accepted.
  client.answer(0, 200, R"(<?xml version="1.0"?><r><platform corvaneId="c0ffee"/></r>)");
  EXPECT_EQ(registry().corvaneId(), "c0ffee");

  ASSERT_EQ(client.sent.size(), 2u);
  // Computed with the same function the program offers, so this checks which values go in and in
  // what order, not the digest itself.
  const std::string md5 = md5Str("dev-42", "c0ffee", "12345", "1.0", "ch", kSalts);
  EXPECT_EQ(client.sent[1].url,
            "http://reg.test/mobile/soft-reg.wg?corvaneId=c0ffee&appId=12345"
            "&channelCode=ch&ver=1.0&imei=dev-42&md5Code=" +
                md5);
  // The line break and tab before the element must not end up in the stored id.
  client.answer(1, 200, "<r>\n\t<widgetId>w9</widgetId></r>");
  const WidgetPtr row = mainRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->widgetId, "w9");
  EXPECT_EQ(row->corvaneId, "c0ffee");
  EXPECT_EQ(row->md5Code, md5);

  ASSERT_EQ(client.sent.size(), 3u);
  EXPECT_EQ(client.sent[2].url, "http://reg.test/mobile/soft-startup-report.wg?widgetId=w9");
  client.answer(2, 200, kReport);
  // The row started with 1, so 3 is a change: it is stored and posted once.
  EXPECT_EQ(mainRow()->showMySpace, 3);
  EXPECT_EQ(mySpaceChanges, std::vector<int>{3});
  EXPECT_EQ(adStatuses, std::vector<int>{1});
  EXPECT_TRUE(registration->inFlight().empty());
  EXPECT_EQ(client.sent.size(), 3u);
}

// With both ids stored, the two registration calls send nothing. The report yields 3, which the
// row already holds, so no change is posted.
TEST_F(PlatformRegistrationTest, LaterStartsSendOnlyTheReportAndAnUnchangedValuePostsNothing) {
  WidgetSQL sql = registry();
  ASSERT_TRUE(sql.storeCorvaneId("c0ffee"));
  ASSERT_TRUE(sql.updateRegistration("12345", "w9", "c0ffee", "m"));
  ASSERT_TRUE(sql.updateShowMySpace("12345", 3));

  auto registration = make();
  registration->corvaneRegist();
  registration->wgtRegist(*mainRow());
  EXPECT_TRUE(client.sent.empty());
  registration->wgtReport(*mainRow());
  ASSERT_EQ(client.sent.size(), 1u);
  client.answer(0, 200, kReport);
  EXPECT_TRUE(mySpaceChanges.empty());

  // A reply without one of the two switches leaves the value as it is.
  registration->wgtReport(*mainRow());
  client.answer(1, 200, "<r><mySpaceStatus>0</mySpaceStatus></r>");
  EXPECT_EQ(mainRow()->showMySpace, 3);
  EXPECT_TRUE(mySpaceChanges.empty());
}

// The first case carries a usable id under status 400, so the status alone must be enough to
// refuse it; the last is cut off inside a closing tag.
TEST_F(PlatformRegistrationTest, RefusedOrEmptyRegistrationRepliesStoreNothingAndStopThere) {
  struct Case {
    long status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {400, "<r><corvaneId>c1</corvaneId></r>"},
      {200, "<r><other>c1</other></r>"},
      {200, "<r><corvaneId></corvaneId></r>"},
      {500, "Internal Server Error"},
      {200, "<r><corvaneId>c1</r"},
  };
  for (const auto& c : cases) {
    // Makes index 0 the request of this case. The database is shared by the cases, which works
    // because none of them may store an id.
    client.sent.clear();
    auto registration = make();
    registration->corvaneRegist();
    ASSERT_EQ(client.sent.size(), 1u);
    client.answer(0, c.status, c.body);
    EXPECT_FALSE(registry().corvaneId()) << c.status << " " << c.body;
    EXPECT_EQ(client.sent.size(), 1u) << "a follow-up after " << c.status << " " << c.body;
  }
}

// Failures 0, 1 and 2 each bring one new request, making four in all; the fourth failure brings
// none.
TEST_F(PlatformRegistrationTest, RegistrationsWithoutReplyAreRetriedThreeTimesInARow) {
  auto registration = make();
  registration->corvaneRegist();
  for (std::size_t i = 0; i < 3; ++i) {
    client.failNoResponse(i);
    ASSERT_EQ(client.sent.size(), i + 2) << "retry " << i + 1;
    EXPECT_EQ(client.sent[i + 1].url, client.sent[0].url);
  }
  client.failNoResponse(3);
  EXPECT_EQ(client.sent.size(), 4u);

  // A start-up report that fails is not repeated.
  ASSERT_TRUE(registry().storeCorvaneId("c0ffee"));
  // The report needs a widgetId, so the ids are stored by hand after the registration has given
  // up. Its request is number 4 in the list.
  ASSERT_TRUE(registry().updateRegistration("12345", "w9", "c0ffee", "m"));
  registration->wgtReport(*mainRow());
  client.failNoResponse(4);
  EXPECT_EQ(client.sent.size(), 5u);
}

TEST_F(PlatformRegistrationTest, AReplyResetsTheFailureCount) {
  auto registration = make();
  registration->corvaneRegist();
  client.failNoResponse(0);
  client.failNoResponse(1);
  ASSERT_EQ(client.sent.size(), 3u);
  // Two failures have been counted by now. Even a refusal is a reply and clears them; the new
  // attempt is request 3, and its three retries bring the list to 7. Without the reset only one
  // retry would be left.
  client.answer(2, 400, "");
  registration->corvaneRegist();
  for (std::size_t i = 3; i < 6; ++i)
    client.failNoResponse(i);
  EXPECT_EQ(client.sent.size(), 7u) << "three retries again after a reply";
}

// Stopping cancels the transfer but keeps the report in inFlight, and starting sends it again to
// the same URL. Once answered it leaves the list, so another start sends nothing.
TEST_F(PlatformRegistrationTest, ReportsCutOffByTheBackgroundAreSentAgainOnReturn) {
  ASSERT_TRUE(registry().storeCorvaneId("c0ffee"));
  ASSERT_TRUE(registry().updateRegistration("12345", "w9", "c0ffee", "m"));
  auto registration = make();
  registration->startAllNetService();
  EXPECT_TRUE(client.sent.empty());

  registration->wgtReport(*mainRow());
  registration->stopAllNetService();
  EXPECT_TRUE(client.cancelled(0));
  EXPECT_EQ(registration->inFlight().size(), 1u);
  registration->startAllNetService();
  ASSERT_EQ(client.sent.size(), 2u);
  EXPECT_EQ(client.sent[1].url, client.sent[0].url);
  client.answer(1, 200, kReport);
  EXPECT_TRUE(registration->inFlight().empty());
  registration->startAllNetService();
  EXPECT_EQ(client.sent.size(), 2u);
}

// The settings have no baseUrl, and the main widget exists, so the missing address is what keeps
// both calls from sending.
TEST_F(PlatformRegistrationTest, NoServerAddressMeansNoExchange) {
  PlatformRegistration registration(client, RegistrationSettings{.engineVersion = "0.1.0"},
                                    {.openRegistry = [this] { return registry(); }});
  registration.corvaneRegist();
  registration.wgtReport(*mainRow());
  EXPECT_TRUE(client.sent.empty());
}

}  // namespace
}  // namespace corvane
