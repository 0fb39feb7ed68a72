/*
 * Tests the building blocks of requests to the platform: the md5 signature, the escaped addresses
 * and the reading of startup replies. Addresses are made from a host, a path constant and a list
 * of parameters. A reply body is turned into a map of switches by parseStartupReport, and
 * mySpaceValue then combines two of them into one number. No request is sent.
 */
#include "widget/PlatformRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Fixed values, since the expected digest below depends on them.
const RegistrationSalts kSalts = {"vRe4MIwTXVBDMSUn67cViI", "EDhOAKsmkC8POeKlaf3oB",
                                  "LNofqAAlretAcns9yGF5rq", "bQmB4V6qGI6TbtL2mXpwYc"};

// The nine pieces are the five arguments and the four salts.
TEST(Md5StrTest, SignsTheNinePiecesInOrderAsLowerCaseHex) {
  // Worked out independently: md5 of the nine pieces joined, lower-case hex.
  EXPECT_EQ(md5Str("dev-42", "c0ffee", "12345", "1.0", "ch", kSalts),
            "154a007cc1d70d8e10fef28f3b0f5309");
  // Exchanging two arguments must change the digest, which shows that their order counts.
  EXPECT_NE(md5Str("dev-42", "c0ffee", "12345", "ch", "1.0", kSalts),
            md5Str("dev-42", "c0ffee", "12345", "1.0", "ch", kSalts));
  RegistrationSalts other = kSalts;
  other[3] = "bQmB4V6qGI6TbtL2mXpwYd";
  EXPECT_NE(md5Str("dev-42", "c0ffee", "12345", "1.0", "ch", other),
            md5Str("dev-42", "c0ffee", "12345", "1.0", "ch", kSalts));
}

// The host may end in a slash or not, and the address has a single one either way. Parameters keep
// the order given, and text is escaped byte by byte in UTF-8, so é becomes %C3%A9.
TEST(RegistrationAddressTest, ValuesAreEscapedSoNoneAddsAParameter) {
  EXPECT_EQ(registrationAddress("http://h:1/", kStartupReportPath, {{"widgetId", "w1"}}),
            "http://h:1/mobile/soft-startup-report.wg?widgetId=w1");
  EXPECT_EQ(
      registrationAddress("http://h", kPlatformRegistrationPath,
                          {{"ver", "1.0 beta"}, {"screenSize", "400*700"}, {"imei", "a&b=c"}}),
      "http://h/mobile/wg-reg.wg?ver=1.0%20beta&screenSize=400*700&imei=a%26b%3Dc");
  EXPECT_EQ(registrationAddress("http://h", kSoftwareRegistrationPath, {{"appId", "1#2?/é"}}),
            "http://h/mobile/soft-reg.wg?appId=1%232%3F%2F%C3%A9");
}

TEST(StartupReportTest, RepliesGiveTheirSwitchesFromTextAndAttributes) {
  struct Case {
    std::string body;
    StartupReportReply expected;
  };
  // A reply that is not well formed gives an empty map, even when a switch was read completely
  // before the fault.
  const std::vector<Case> cases = {
      {"<r><mySpaceStatus>1</mySpaceStatus><mySpaceMoreApp>0</mySpaceMoreApp>"
       "<widgetAdStatus>1</widgetAdStatus></r>",
       {{"mySpaceStatus", "1"}, {"mySpaceMoreApp", "0"}, {"widgetAdStatus", "1"}}},
      // Attributes of every element, later ones replacing earlier ones.
      {R"(<r mySpaceStatus="0" x="1"><i mySpaceStatus="1" x="2"/></r>)",
       {{"mySpaceStatus", "1"}, {"x", "2"}}},
      // Element text replaces an attribute of the same name.
      {R"(<r mySpaceMoreApp="0"><mySpaceMoreApp>1</mySpaceMoreApp><other>9</other></r>)",
       {{"mySpaceMoreApp", "1"}}},
      {"<r>\n\t<mySpaceStatus>\n\t</mySpaceStatus></r>", {{"mySpaceStatus", ""}}},
      {"not xml", {}},
      {"<r><mySpaceStatus>1</r>", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseStartupReport(c.body), c.expected) << c.body;
  }
}

// A status of "1" counts 1 and a mySpaceMoreApp of "1" counts 2, so both give 3. Other texts count
// 0, but a missing switch leaves the result absent.
TEST(StartupReportTest, TheMySpaceValueNeedsBothSwitches) {
  struct Case {
    StartupReportReply reply;
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
      {{{"mySpaceStatus", "1"}, {"mySpaceMoreApp", "1"}}, 3},
      {{{"mySpaceStatus", "1"}, {"mySpaceMoreApp", "0"}}, 1},
      {{{"mySpaceStatus", "0"}, {"mySpaceMoreApp", "1"}}, 2},
      {{{"mySpaceStatus", "2"}, {"mySpaceMoreApp", "x"}}, 0},
      {{{"mySpaceStatus", "1"}}, std::nullopt},
      {{{"mySpaceMoreApp", "1"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mySpaceValue(c.reply), c.value);
  }
}

}  // namespace
}  // namespace corvane
