/*
 * Calls answerAdvertisement directly with settings, a path and a query, so no socket or running
 * server is involved. One test covers the built-in page and its digest check; the other fills a
 * TempDir with pages and files and reads them back through the same call. An empty result means
 * the path is not an advertisement's, while a refusal is a reply with a status of its own.
 */
#include "AdvertisementPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane::platformserver {
namespace {

constexpr const char* kDigestText = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
// MD5 of "123" followed by kDigestText.
constexpr const char* kDigestOf123 = "1545f98fe037a1aba77b3f3fb369f90c";

// Four values stay fixed, so a change of status between cases comes from the appid or the digest.
Query request(const std::string& appId, const std::string& md5) {
  return {{"appid", appId}, {"pt", "0"}, {"dw", "320"}, {"dh", "460"}, {"md5", md5}, {"type", "0"}};
}

TEST(AdvertisementPagesTest, TheBuiltInPageAnswersRequestsWhoseDigestMatches) {
  const AdvertisementSettings settings{"", kDigestText};
  struct Case {
    const char* name;
    Query query;
    unsigned status;
  };
  // The second case is complete but carries the digest of 123 for app 124: a mismatch gives 403, a
  // missing value 400.
  const std::vector<Case> cases{
      {"right digest", request("123", kDigestOf123), 200},
      {"digest of another app", request("124", kDigestOf123), 403},
      {"no digest", request("123", ""), 400},
      {"no appid", request("", kDigestOf123), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = answerAdvertisement(settings, "/mobile/adver.wg", c.query);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
  }
  const auto page = answerAdvertisement(settings, "/mobile/adver.wg", request("123", kDigestOf123));
  EXPECT_EQ(page->contentType, "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("广告 · 123"), std::string::npos) << page->body;

  // Without a digest text any digest is taken; the appid never reaches the
  // page as markup.
  const auto open = answerAdvertisement({}, "/mobile/adver.wg", request("<b>1", "x"));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 200u);
  // Both checks are needed: the first alone would also pass on a page that dropped the appid.
  EXPECT_EQ(open->body.find("<b>1"), std::string::npos) << open->body;
  EXPECT_NE(open->body.find("&lt;b&gt;1"), std::string::npos) << open->body;

  EXPECT_FALSE(answerAdvertisement(settings, "/mobile/wg-reg.wg", {}));
}

TEST(AdvertisementPagesTest, AFolderGivesAPagePerWidgetAndItsFilesButNothingOutside) {
  testing::TempDir root;
  const std::filesystem::path folder = root / "ads";
  std::filesystem::create_directories(folder);
  // The appid "../ads/123" used below would lead back to this file if it were joined to the
  // folder, and the wrong answer would show as "page of 123".
  std::ofstream(folder / "123.html") << "page of 123";
  std::ofstream(folder / "index.html") << "page of all";
  std::ofstream(folder / "banner.png") << "PNG";
  // Lies one level above the served folder, just where "/ads/../secret.txt" would lead.
  std::ofstream(root / "secret.txt") << "secret";
  const AdvertisementSettings settings{folder.string(), ""};

  EXPECT_EQ(answerAdvertisement(settings, "/mobile/adver.wg", request("123", "x"))->body,
            "page of 123");
  EXPECT_EQ(answerAdvertisement(settings, "/mobile/adver.wg", request("456", "x"))->body,
            "page of all");
  // An appid that is no plain file name never names a file.
  EXPECT_EQ(answerAdvertisement(settings, "/mobile/adver.wg", request("../ads/123", "x"))->body,
            "page of all");

  const auto banner = answerAdvertisement(settings, "/ads/banner.png", {});
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->status, 200u);
  EXPECT_EQ(banner->contentType, "image/png");
  EXPECT_EQ(banner->body, "PNG");
  // Paths under /ads/ get a 404 reply, not an empty result, when there is nothing to serve.
  for (const char* path : {"/ads/../secret.txt", "/ads/missing.png", "/ads/", "/ads/.hidden"}) {
    SCOPED_TRACE(path);
    const auto reply = answerAdvertisement(settings, path, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404u);
  }
  EXPECT_EQ(answerAdvertisement({}, "/ads/banner.png", {})->status, 404u);
}

}  // namespace
}  // namespace corvane::platformserver
