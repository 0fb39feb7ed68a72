/*
 * Runs the upload plugin against a scripted local HTTP server and checks both sides: the multipart
 * body that arrives and the status lines the page gets. An upload creates an uploader for an
 * address, hands it a file and turns the GLib loop until a line with status 1 or 2 ends it.
 * Pictures may be scaled down and recompressed on the way, depending on the quality argument,
 * while other files go as they are. The remaining tests cover refused calls, oversized answers,
 * HTTP errors and closing in mid-upload.
 */
#include "plugins/uploader/EUExUploaderMgr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "plugins/uploader/UploadImage.h"
#include "support/GlibLoop.h"
#include "support/PluginHarness.h"
#include "support/ScriptedHttpServer.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::HttpExchange;
using testing::runGlibFor;
using testing::runGlibUntil;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// Writes a noisy picture (noise keeps JPEG sizes apart by quality).
void writePicture(const fs::path& path, int width, int height, const char* type) {
  // Created with an alpha channel, so each pixel takes 4 bytes; the inner loop below counts bytes,
  // not pixels.
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  guchar* pixels = gdk_pixbuf_get_pixels(picture);
  // Rows may be padded, so a row starts at y * stride and not at y * width * 4.
  const int stride = gdk_pixbuf_get_rowstride(picture);
  // A fixed seed gives the same noise in each run, so size comparisons do not vary. The unsigned
  // arithmetic wraps by design.
  unsigned seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 4; ++x) {
      seed = seed * 1103515245 + 12345;
      pixels[y * stride + x] = static_cast<guchar>(seed >> 16);
    }
  }
  gdk_pixbuf_save(picture, path.c_str(), type, nullptr, nullptr);
  g_object_unref(picture);
}

// The size of the picture in `bytes`; zero when they are not one.
ImageSize pictureSize(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                          nullptr);
  // The data is complete only after closing, so the picture is asked for afterwards.
  gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this picture, so its size is read before the loader is released, and it is not
  // released separately.
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  ImageSize size;
  if (picture != nullptr)
    size = {gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture)};
  g_object_unref(loader);
  return size;
}

// The file part of a multipart body (between the part's head and the
// closing boundary).
std::string filePart(const std::string& body) {
  // The first blank line ends the part's head; the 4 added below skips that line's \r\n\r\n. The
  // closing boundary is searched from the back because the file's bytes might contain the same
  // characters.
  const size_t head = body.find("\r\n\r\n");
  const size_t end = body.rfind("\r\n--");
  return head == std::string::npos || end == std::string::npos
             ? ""
             : body.substr(head + 4, end - head - 4);
}

// Stops after the opId, as size, percent, answer text and status follow and vary by test.
std::string onStatusPrefix(int opId) {
  return "if(zodUploaderMgr.onStatus!=null){zodUploaderMgr.onStatus(" + std::to_string(opId) + ",";
}

class EUExUploaderMgrTest : public ::testing::Test {
 protected:
  EUExUploaderMgrTest() {
    harness.registerPlugin<EUExUploaderMgr>("EUExUploaderMgr");
    fs::create_directories(data());
    // The apostrophe is there on purpose: the answer is placed in a quoted script string and has
    // to arrive escaped.
    server.on("/up", [](const HttpExchange&) { return ScriptedReply(200, "it's stored"); });
  }
  std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args) {
    return harness.call("zodUploaderMgr", method, args);
  }
  // Lines returned by uploadFile itself come first, followed by those from the loop. The answer to
  // createUploader is dropped. A wait that gives up returns the list without an ending.
  std::vector<std::string> upload(const std::string& opId, const std::string& path,
                                  const std::string& quality) {
    call("createUploader", {opId, server.url("/up")});
    std::vector<std::string> events = call("uploadFile", {opId, path, "file", quality});
    runGlibUntil([&] {
      auto fresh = harness.takeEvaluated();
      events.insert(events.end(), fresh.begin(), fresh.end());
      return std::any_of(events.begin(), events.end(), [](const std::string& line) {
        return line.ends_with(",1)}") || line.ends_with(",2)}");
      });
    });
    return events;
  }
  fs::path data() const { return harness.widgetDataFolder(); }

  testing::PluginHarness harness;
  ScriptedHttpServer server;
};

TEST(UploadImageTest, PicturesAreReducedToTheUploadFrame) {
  struct Case {
    ImageSize from;
    ImageSize to;
  };
  // The frame is 640 by 960 and the tighter side decides. 1000x500 is scaled by 640/1000 to
  // 640x320, and 500x2000 by 960/2000 to 240x960. 600x800 already fits and is not enlarged.
  for (const Case& c :
       {Case{{2000, 3000}, {640, 960}}, Case{{600, 800}, {600, 800}}, Case{{1000, 500}, {640, 320}},
        Case{{640, 959}, {640, 959}}, Case{{500, 2000}, {240, 960}}}) {
    EXPECT_EQ(uploadSize(c.from), c.to) << c.from.width << "x" << c.from.height;
  }
}

TEST_F(EUExUploaderMgrTest, APictureIsReencodedSentAndItsTemporaryFolderRemoved) {
  writePicture(data() / "photo.PNG", 2000, 3000, "png");
  const auto events = upload("1", "wgt://photo.PNG", "2");
  ASSERT_FALSE(events.empty());
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 1u);
  // The ending is sent in lower case although the file on disk is photo.PNG.
  EXPECT_NE(seen[0].body.find("filename=\"photo.png\""), std::string::npos);
  const std::string jpeg = filePart(seen[0].body);
  EXPECT_EQ(pictureSize(jpeg), (ImageSize{640, 960}));
  EXPECT_TRUE(jpeg.starts_with("\xFF\xD8"));  // a JPEG, whatever the name says
  const std::string size = std::to_string(jpeg.size());
  // The size is that of the recompressed picture, not of the original file or of the whole
  // multipart body.
  EXPECT_EQ(events.back(), onStatusPrefix(1) + size + ",100,'it\\'s stored',1)}");
  int last = -1;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    ASSERT_TRUE(events[i].starts_with(onStatusPrefix(1) + size + ",")) << events[i];
    const int percent = std::stoi(events[i].substr(onStatusPrefix(1).size() + size.size() + 1));
    // Unlike in the download tests, the same percentage may come twice in a row; it just must not
    // fall.
    EXPECT_GE(percent, last);
    EXPECT_LE(percent, 100);
    last = percent;
  }
  EXPECT_FALSE(fs::exists(harness.documents() / "imgtemp"));
}

TEST_F(EUExUploaderMgrTest, AnAnswerPastTheTextLimitEndsTheUploadAsFailedAndSaysWhy) {
  // 64 * 1024 is the 65536 named in the warning below, and the answer of 200000 bytes goes well
  // past it.
  harness.services.httpTextLimit = 64 * 1024;
  server.on("/up",
            [](const HttpExchange&) { return ScriptedReply(200, std::string(200000, 'x')); });
  std::ofstream(data() / "note.txt") << "note";
  const auto events = upload("4", "wgt://note.txt", "0");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2],
            "console.warn('corvane: zodUploaderMgr upload 4 to " + server.url("/up") +
                " was stopped: its answer is larger than 65536 bytes (the Info.json setting "
                "http_text_limit_mb)');");
  // A failed upload reports size 0, percent 0 and empty text, even though the file itself had been
  // sent.
  EXPECT_EQ(events.back(), onStatusPrefix(4) + "0,0,'',2)}");
  // Stopping the answer early must not lead to a second ending.
  runGlibFor(100ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(EUExUploaderMgrTest, AnErrorStatusKeepsItsAnswerAndIsNamedInTheConsole) {
  server.on("/up", [](const HttpExchange&) { return ScriptedReply(500, "broken"); });
  std::ofstream(data() / "note.txt") << "note";
  const auto events = upload("5", "wgt://note.txt", "0");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "console.warn('corvane: zodUploaderMgr upload 5 to " +
                                           server.url("/up") +
                                           " was answered with the HTTP status 500');");
  // An HTTP error still ends with status 1, because an answer did arrive. The 4 is the length of
  // "note".
  EXPECT_EQ(events.back(), onStatusPrefix(5) + "4,100,'broken',1)}");
}

TEST_F(EUExUploaderMgrTest, QualitySettingsPickTheCompression) {
  // Smaller than the upload frame, so it is not scaled and only the compression changes the size
  // sent.
  writePicture(data() / "small.jpg", 300, 200, "jpeg");
  std::map<std::string, size_t> sent;
  int opId = 1;
  for (const char* quality : {"1", "2", "3", "4", "7", "0", ""}) {
    upload(std::to_string(opId++), "wgt://small.jpg", quality);
    // The newest exchange belongs to the upload that has just ended.
    sent[quality] = filePart(server.exchanges().back().body).size();
  }
  EXPECT_GT(sent["1"], sent["2"]);
  EXPECT_GT(sent["2"], sent["3"]);
  EXPECT_GT(sent["3"], sent["4"]);
  // An unknown setting such as 7 is treated like 3.
  EXPECT_EQ(sent["7"], sent["3"]);
  // With 0 or no setting the file goes out unchanged, byte count included.
  EXPECT_EQ(sent["0"], fs::file_size(data() / "small.jpg"));
  EXPECT_EQ(sent[""], fs::file_size(data() / "small.jpg"));
}

TEST_F(EUExUploaderMgrTest, AddressesAndMissingThingsAreReported) {
  EXPECT_EQ(call("createUploader", {"1", "ftp://host/x"}),
            (std::vector<std::string>{
                "console.warn('corvane: zodUploaderMgr.createUploader: \\\"ftp://host/x\\\" is "
                "not an http or https address');",
                "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1200101,'参数错误');}"}));
  // The refused address did not use up opId 1, so creating it now still gives code 0.
  EXPECT_EQ(
      call("createUploader", {"1", "https://host/x"}),
      std::vector<std::string>{
          "if(zodUploaderMgr.cbCreateUploader!=null){zodUploaderMgr.cbCreateUploader(1,2,0);}"});
  // The opId decides, not the address: a second creation gives code 1.
  EXPECT_EQ(
      call("createUploader", {"1", "http://host/x"}),
      std::vector<std::string>{
          "if(zodUploaderMgr.cbCreateUploader!=null){zodUploaderMgr.cbCreateUploader(1,2,1);}"});
  EXPECT_EQ(call("uploadFile", {"9", "wgt://a.txt", "f", "0"}),
            (std::vector<std::string>{
                "console.warn('corvane: zodUploaderMgr.uploadFile: no uploader was created under "
                "the opId \\\"9\\\"');",
                "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1200204,'文件未打开错误');}"}));
  EXPECT_EQ(call("uploadFile", {"1", "wgt://none.txt", "f", "0"}),
            std::vector<std::string>{
                "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1200202,'文件不存在');}"});
  // Marked as started: a later call only replaces the path.
  std::ofstream(data() / "a.txt") << "a";
  // The call with the missing file has already used up this uploader, so even a file that exists
  // starts no request.
  EXPECT_TRUE(call("uploadFile", {"1", "wgt://a.txt", "f", "0"}).empty());
  runGlibFor(100ms);
  EXPECT_TRUE(server.exchanges().empty());
}

TEST_F(EUExUploaderMgrTest, ASecondUploadOnlyReplacesThePathAndClosingSilences) {
  // A long run of one letter is easy to recognise in the body and cannot be mistaken for b.txt.
  std::ofstream(data() / "a.txt") << std::string(100000, 'a');
  std::ofstream(data() / "b.txt") << "b";
  ScriptedReply late(200, "late");
  // Leaves time to close the uploader between the request and its answer.
  late.delay = 300ms;
  server.serve("/slow", late);
  call("createUploader", {"1", server.url("/slow")});
  call("uploadFile", {"1", "wgt://a.txt", "f", "0"});
  call("uploadFile", {"1", "wgt://b.txt", "f", "0"});
  // The request has to reach the server before closing, or there would be no body to inspect.
  ASSERT_TRUE(runGlibUntil([&] { return !server.exchanges().empty(); }));
  call("closeUploader", {"1"});
  harness.takeEvaluated();
  // Longer than the 300 ms delay, so a late answer would have come in by now.
  runGlibFor(500ms);
  EXPECT_TRUE(harness.takeEvaluated().empty());
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 1u);
  // The file named first was sent: the second call neither changed the running upload nor started
  // another.
  EXPECT_NE(seen[0].body.find(std::string(100000, 'a')), std::string::npos);
}

}  // namespace
}  // namespace corvane
