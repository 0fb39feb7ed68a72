/*
 * Checks the app catalog against a folder of archives that the fixture writes afresh for each
 * test. scanApps reads the folder into a list of apps, and answerCatalog turns the same folder
 * into JSON lists, archive downloads and icons, chosen by the request's path. Of the seven files
 * only a.zip yields an app, so the tests expect 1001 alone and use the others as material for
 * refusals.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppCatalog.h"
#include "support/TempDir.h"

namespace corvane::platformserver {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Returns void because the ASSERT macros need it. A failed one leaves only this function: the
// failure is recorded, but the fixture's constructor goes on to the next archive.
void writeZip(const std::filesystem::path& path, const Entries& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    zipCloseFileInZip(zip);
  }
  // Writes the central directory, without which a reader finds no entries.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Puts both values in unescaped, so callers pass XML text: "Notes &amp; more" is read back as
// "Notes & more".
std::string config(const std::string& appId, const std::string& name) {
  return R"(<?xml version="1.0" encoding="utf-8"?><widget appId=")" + appId +
         R"(" version="1.0"><name>)" + name + R"(</name><icon src="icon.png"/></widget>)";
}

// The leading "::" matters: inside corvane, plain "testing" means corvane::testing, which
// TempDir.h declares.
class AppCatalogTest : public ::testing::Test {
 protected:
  AppCatalogTest() {
    writeZip(dir / "a.zip", {{"1001/config.xml", config("1001", "Notes &amp; more")},
                             {"1001/icon.png", "PNGBYTES"},
                             {"1001/index.html", "<p>hi</p>"}});
    writeZip(dir / "b.zip", {{"news/config.xml", config("news", "N")}});
    // A second top folder stands beside the app's own.
    writeZip(dir / "c.zip", {{"1003/config.xml", config("1003", "C")}, {"other/x", "x"}});
    // Folder 1004 holds the config of app 1005.
    writeZip(dir / "d.zip", {{"1004/config.xml", config("1005", "D")}});
    // Repeats the id of a.zip; the tests expect the name from a.zip to be kept.
    writeZip(dir / "e.zip", {{"1001/config.xml", config("1001", "Again")}});
    std::ofstream(dir / "f.zip") << "not a zip";
    std::ofstream(dir / "readme.txt") << "ignored";
  }
  std::string apps() const { return dir.path().string(); }

  testing::TempDir dir;
};

TEST_F(AppCatalogTest, OnlyArchivesWithTheirAppIdAsTopFolderAreOffered) {
  const auto offered = scanApps(apps());
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].appId, "1001");
  EXPECT_EQ(offered[0].name, "Notes & more");
  EXPECT_EQ(offered[0].iconEntry, "1001/icon.png");
  // The size is that of the archive file, not of its unpacked entries.
  EXPECT_EQ(offered[0].size, std::filesystem::file_size(dir / "a.zip"));
}

TEST_F(AppCatalogTest, TheListGivesEveryMemberTheEngineReads) {
  const auto reply = answerCatalog(apps(), "http://127.0.0.1:9", "/myspace/getAppList.action");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  const auto list = nlohmann::json::parse(reply->body).at("recommendAppList");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["appId"], "1001");
  EXPECT_EQ(list[0]["id"], "1001");
  EXPECT_EQ(list[0]["name"], "Notes & more");
  // The list sends the size as a JSON string, though scanApps gives a number.
  EXPECT_EQ(list[0]["size"], std::to_string(std::filesystem::file_size(dir / "a.zip")));
  EXPECT_EQ(list[0]["downloadUrl"], "http://127.0.0.1:9/apps/1001.zip");
  EXPECT_EQ(list[0]["iconLoc"], "http://127.0.0.1:9/apps/1001/icon");

  const auto mine = answerCatalog(apps(), "http://h", "/myspace/getMyAppList.action");
  ASSERT_TRUE(mine);
  // at() throws on a missing key, so the list has to be there even when it is empty.
  EXPECT_TRUE(nlohmann::json::parse(mine->body).at("myAppList").empty());
  const auto none = answerCatalog("", "http://h", "/myspace/getAppList.action");
  ASSERT_TRUE(none);
  EXPECT_TRUE(nlohmann::json::parse(none->body).at("recommendAppList").empty());
}

TEST_F(AppCatalogTest, ArchivesAndIconsAreServedByAppId) {
  const auto archive = answerCatalog(apps(), "http://h", "/apps/1001.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->status, 200u);
  std::ifstream in(dir / "a.zip", std::ios::binary);
  EXPECT_EQ(archive->body, std::string(std::istreambuf_iterator<char>(in), {}));

  const auto icon = answerCatalog(apps(), "http://h", "/apps/1001/icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->body, "PNGBYTES");

  // Covers archives the scan passed over, an encoded slash, an unknown id and a path with no
  // suffix. All are 404 replies, unlike the path below, which gives no reply at all.
  for (const char* path : {"/apps/1003.zip", "/apps/news.zip", "/apps/..%2Fa.zip", "/apps/9.zip",
                           "/apps/1004/icon", "/apps/1001"}) {
    const auto reply = answerCatalog(apps(), "http://h", path);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 404u) << path;
  }
  EXPECT_FALSE(answerCatalog(apps(), "http://h", "/mobile/wg-reg.wg"));
}

}  // namespace
}  // namespace corvane::platformserver
