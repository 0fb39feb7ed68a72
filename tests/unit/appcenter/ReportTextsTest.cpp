/*
 * Checks that JSON reports can be appended to one text and split out of it again unchanged, and
 * that a report batch becomes a complete POST request.
 */
#include "appcenter/ReportTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(KeptStartReportTextTest, ReportsHoldingAmpersandsAndPercentsComeBackWhole) {
  const std::vector<std::string> reports = {
      nlohmann::json{{"txSessionKey", "k&1%26"}, {"startId", "7"}, {"reportTime", "1"}}.dump(),
      nlohmann::json{{"txSessionKey", "plain"}, {"startId", "7"}, {"reportTime", "2"}}.dump(),
      nlohmann::json{{"txSessionKey", "%"}, {"startId", "&&"}, {"reportTime", "3"}}.dump(),
  };
  std::string kept;
  for (const auto& report : reports)
    kept = appendKeptStartReport(kept, report);
  EXPECT_EQ(keptStartReports(kept), reports);
  // Three reports need two joins. The ampersands inside "k&1%26" and "&&" must therefore be stored
  // escaped, and the percent sign too, or the literal "%26" would come back as an ampersand.
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '&'), 2) << "only the joins are bare: " << kept;
  // A text kept before values were escaped still reads piece by piece.
  EXPECT_EQ(keptStartReports(R"({"a":"1"}&{"a":"2"})"),
            (std::vector<std::string>{R"({"a":"1"})", R"({"a":"2"})"}));
  EXPECT_TRUE(keptStartReports("").empty());
}

TEST(ReportBatchRequestTest, BatchesArePostedInUpperCaseWithTheirJson) {
  const net::HttpRequest request =
      reportBatchRequest("http://apps.test/", "/myspace/delayStartWidget.action", "[{}]");
  EXPECT_EQ(request.method, "POST");
  // The host ends in a slash and the path starts with one, yet only one may remain between them.
  EXPECT_EQ(request.url, "http://apps.test/myspace/delayStartWidget.action");
  EXPECT_EQ(request.rawBody, "[{}]");
}

}  // namespace
}  // namespace corvane
