// The engine's HTTP client against a real server on 127.0.0.1, with the
// client's transfers run by the GLib main context of the test's thread.
#include "net/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/test/TestCookieJar.h"
#include "support/GlibLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace corvane::net {
namespace {

using corvane::testing::HttpExchange;
using corvane::testing::runGlibUntil;
using corvane::testing::ScriptedHttpServer;
using corvane::testing::ScriptedReply;
using namespace std::chrono_literals;

// Reads in binary so that bytes compare exactly; a file that cannot be opened yields an empty
// string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are on file before
  // the next step reads them. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds repeatable content in which misplaced blocks show up. The product alone would repeat
// every 256 bytes; adding i / 977 shifts the pattern once per 977 bytes. At i = 977 the product's
// low byte is 243 and the stored byte is 244.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return bytes;
}

// Everything one transfer reported.
struct Recorded {
  std::vector<ResponseHead> heads;
  std::string body;
  std::int64_t received = 0;
  std::int64_t sent = 0;
  // Empty until onDone arrives, which is the condition run() waits for.
  std::optional<HttpOutcome> outcome;
  // Counts events of every kind, so zero means that the transfer stayed entirely silent.
  int callbacks = 0;
};

// The callbacks hold a reference to the record, so it must outlive the transfer they are given to.
HttpEvents recordInto(Recorded& r) {
  HttpEvents events;
  events.onResponse = [&r](const ResponseHead& head) { r.heads.push_back(head), ++r.callbacks; };
  events.onBody = [&r](std::string_view block) { r.body += block, ++r.callbacks; };
  events.onReceived = [&r](std::int64_t bytes) { r.received += bytes, ++r.callbacks; };
  events.onSent = [&r](std::int64_t bytes) { r.sent += bytes, ++r.callbacks; };
  events.onDone = [&r](const HttpOutcome& outcome) { r.outcome = outcome, ++r.callbacks; };
  return events;
}

// GoogleTest builds a new fixture for each test, so recorded exchanges, client state and files do
// not carry over from one test to the next.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Runs one transfer to its end on this thread. The request is taken by value, so a caller can
  // extend its own copy and send it again.
  Recorded run(HttpRequest request) {
    Recorded r;
    // The handle has to be kept, since dropping it cancels the transfer. It is declared after the
    // record and so destroyed before it.
    auto transfer = client.start(std::move(request), recordInto(r));
    // A fatal assertion cannot be used in a function that returns a value, so after a timed-out
    // wait the outcome is empty and callers check it themselves.
    EXPECT_TRUE(runGlibUntil([&] { return r.outcome.has_value(); }));
    return r;
  }
  HttpRequest get(const std::string& path) {
    HttpRequest request;
    request.url = server.url(path);
    return request;
  }
  // The target name is fixed, so successive downloads in one test find the partial file that the
  // earlier one left.
  HttpRequest download(const std::string& path, ResumeMode resume) {
    HttpRequest request = get(path);
    request.file = FileTarget{(dir / "file.temp").string(), resume};
    return request;
  }

  // Declared before the client and therefore destroyed after it, so the server is still there
  // while the client shuts down.
  ScriptedHttpServer server;
  CurlHttpClient client;
  corvane::testing::TempDir dir;
};

TEST_F(CurlHttpClientTest, GetsBodiesWithAndWithoutLengthAndAnyStatus) {
  server.serve("/length", ScriptedReply(200, "hello 'world'\n"));
  ScriptedReply streamed(200, "streamed till close");
  // Without a length header the end of the connection marks the end of the body, and the reported
  // length must be nullopt, not 0.
  streamed.sendLength = false;
  server.serve("/nolength", streamed);
  server.serve("/missing", ScriptedReply(404, "no such page"));
  struct Case {
    const char* path;
    long status;
    const char* body;
    std::optional<std::int64_t> length;
  };
  for (const Case& c : {Case{"/length", 200, "hello 'world'\n", 14},
                        Case{"/nolength", 200, "streamed till close", std::nullopt},
                        Case{"/missing", 404, "no such page", 12}}) {
    Recorded r = run(get(c.path));
    ASSERT_TRUE(r.outcome) << c.path;
    // Success means that the exchange completed, so a 404 with its body counts as one here;
    // downloads into a file treat it as a failure.
    EXPECT_TRUE(r.outcome->succeeded) << c.path << r.outcome->error;
    EXPECT_EQ(r.outcome->status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(r.received, static_cast<std::int64_t>(r.body.size())) << c.path;
    ASSERT_EQ(r.heads.size(), 1u) << c.path;
    EXPECT_EQ(r.heads[0].contentLength, c.length) << c.path;
  }
}

TEST_F(CurlHttpClientTest, FollowsRedirectsAndReportsOnlyTheFinalResponse) {
  server.serve("/old", ScriptedReply(302, "moved body", {{"Location", "/middle"}}));
  server.serve("/middle", ScriptedReply(302, "", {{"Location", "/new"}}));
  server.serve("/new", ScriptedReply(200, "arrived"));
  Recorded r = run(get("/old"));
  ASSERT_TRUE(r.outcome && r.outcome->succeeded);
  // The text sent along with the first redirect must not leak into the collected body.
  EXPECT_EQ(r.body, "arrived");
  // Three exchanges reach the server, but the two redirects stay hidden from the caller.
  ASSERT_EQ(r.heads.size(), 1u);
  EXPECT_EQ(r.heads[0].status, 200);
  EXPECT_EQ(server.exchanges().size(), 3u);
}

TEST_F(CurlHttpClientTest, OnlyWebAddressesAreFetchedAlsoThroughRedirects) {
  // The file really exists with a known word in it, so reading it by either route would show up in
  // the body.
  writeFile(dir / "secret.txt", "secret");
  server.serve("/to-file",
               ScriptedReply(302, "", {{"Location", "file://" + (dir / "secret.txt").string()}}));
  // The first address names the file directly; the second is a web address that redirects to it,
  // so the rule has to hold for each hop.
  for (const std::string& url :
       {"file://" + (dir / "secret.txt").string(), server.url("/to-file")}) {
    HttpRequest request;
    request.url = url;
    Recorded r = run(request);
    ASSERT_TRUE(r.outcome) << url;
    EXPECT_FALSE(r.outcome->succeeded) << url;
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << url;
  }
}

TEST_F(CurlHttpClientTest, ATimeOutUnderOneSecondIsHonoured) {
  ScriptedReply late(200, "late");
  // The limits are spaced apart: the request gives up at 300 ms, the test stops waiting at 2000
  // ms, and the server answers at 3000 ms.
  late.delay = 3000ms;
  server.serve("/slow", late);
  HttpRequest request = get("/slow");
  request.timeout = 300ms;
  Recorded r;
  auto transfer = client.start(std::move(request), recordInto(r));
  // Well before the server answers: a time-out read as "none" would wait.
  ASSERT_TRUE(runGlibUntil([&] { return r.outcome.has_value(); }, 2000ms));
  EXPECT_FALSE(r.outcome->succeeded);
  EXPECT_FALSE(r.outcome->error.empty());
  EXPECT_TRUE(r.body.empty());
}

TEST_F(CurlHttpClientTest, ATimeOutCountsFromTheLastByteNotFromTheStart) {
  ScriptedReply slow(200, patternBytes(5 * 64 * 1024));
  slow.pauseBetweenBlocks = 250ms;  // about 1.25 s in all, never 250 ms without a byte
  server.serve("/slow", slow);
  HttpRequest request = get("/slow");
  // The limit lies between one gap of 250 ms and the whole 1.25 s, so a limit on the total time
  // would cut this body short.
  request.timeout = 600ms;
  Recorded r = run(request);
  ASSERT_TRUE(r.outcome);
  EXPECT_TRUE(r.outcome->succeeded) << r.outcome->error;
  EXPECT_EQ(r.body.size(), 5u * 64 * 1024);
}

TEST_F(CurlHttpClientTest, FormsAreUrlEncodedUntilAFileMakesThemMultipart) {
  server.serve("/form", ScriptedReply(200, "ok"));
  HttpRequest request = get("/form");
  request.method = "POST";
  request.form.setField("name", "first");
  request.form.setField("text", "a b&c=d/中");
  request.form.setField("name", "second");  // replaces the first value
  // The request is copied, so its form is still complete when the file is added for the second
  // run.
  Recorded plain = run(request);
  ASSERT_TRUE(plain.outcome && plain.outcome->succeeded);

  const std::string fileBytes = patternBytes(300 * 1024);
  writeFile(dir / "photo.bin", fileBytes);
  request.form.addFile("upload", (dir / "photo.bin").string());
  Recorded multipart = run(request);
  ASSERT_TRUE(multipart.outcome && multipart.outcome->succeeded);

  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].headers.at("content-type"), "application/x-www-form-urlencoded");
  // The replaced field keeps its first place, so name precedes text. A space becomes %20 rather
  // than a plus sign, and 中 becomes its three UTF-8 bytes.
  EXPECT_EQ(seen[0].body, "name=second&text=a%20b%26c%3Dd%2F%E4%B8%AD");

  // The boundary is generated for the request, so only the text in front of it can be compared.
  EXPECT_TRUE(seen[1].headers.at("content-type").starts_with("multipart/form-data; boundary="));
  const std::string& body = seen[1].body;
  EXPECT_NE(body.find("name=\"name\"\r\n\r\nsecond\r\n"), std::string::npos);
  EXPECT_NE(body.find("name=\"upload\"; filename=\"photo.bin\""), std::string::npos);
  // The file's bytes must appear in one unbroken run, with no conversion of zero bytes or line
  // ends.
  EXPECT_NE(body.find(fileBytes), std::string::npos);
  // Upload progress counts the whole body, framing included.
  EXPECT_EQ(multipart.sent, static_cast<std::int64_t>(body.size()));
}

TEST_F(CurlHttpClientTest, ARawBodyIsPostedAsGiven) {
  server.on("/echo", [](const HttpExchange& e) { return ScriptedReply(200, "got " + e.body); });
  HttpRequest request = get("/echo");
  request.method = "POST";
  // The quotes and the final newline show whether the body is sent without encoding or trimming.
  request.rawBody = "{\"x\":1}\n";
  Recorded r = run(request);
  ASSERT_TRUE(r.outcome && r.outcome->succeeded);
  EXPECT_EQ(r.body, "got {\"x\":1}\n");
}

TEST_F(CurlHttpClientTest, ACancelledTransferCallsNothingAndTheClientGoesOn) {
  ScriptedReply late(200, "late");
  late.delay = 500ms;
  server.serve("/slow", late);
  server.serve("/quick", ScriptedReply(200, "quick"));
  Recorded cancelled;
  auto transfer = client.start(get("/slow"), recordInto(cancelled));
  // The wait lets the request get under way, yet ends well before the reply is due at 500 ms.
  corvane::testing::runGlibFor(100ms);
  transfer.reset();
  Recorded after = run(get("/quick"));
  // Waits past the moment of the cancelled reply, so a late callback would still be counted.
  corvane::testing::runGlibFor(700ms);
  EXPECT_EQ(cancelled.callbacks, 0);
  ASSERT_TRUE(after.outcome && after.outcome->succeeded);
  EXPECT_EQ(after.body, "quick");
}

TEST_F(CurlHttpClientTest, DroppingTheTransferInsideItsOwnCallbackIsSafe) {
  server.serve("/big", ScriptedReply(200, patternBytes(2 * 1024 * 1024)));
  Recorded r;
  // Declared before the events because the callback below resets it through a reference.
  std::unique_ptr<HttpTransfer> transfer;
  HttpEvents events = recordInto(r);
  events.onReceived = [&](std::int64_t bytes) {
    r.received += bytes;
    // The count is updated first because the reset may destroy the running callback; nothing
    // captured is touched afterwards.
    transfer.reset();  // as a page closing the request from its progress event
  };
  transfer = client.start(get("/big"), std::move(events));
  ASSERT_TRUE(runGlibUntil([&] { return !transfer; }));
  corvane::testing::runGlibFor(200ms);
  // Dropping the handle also suppresses onDone, so the outcome stays empty even after the extra
  // 200 ms.
  EXPECT_FALSE(r.outcome.has_value());
  // The first progress report ends the transfer, so the count must stay short of the full 2 MiB.
  EXPECT_LT(r.received, 2 * 1024 * 1024);
}

TEST_F(CurlHttpClientTest, AnInterruptedDownloadResumesWithOnlyTheMissingBytes) {
  // The extra 17 bytes keep the size off a round block boundary, so the last block is a short one.
  const std::string whole = patternBytes(1024 * 1024 + 17);
  ScriptedReply reply{200, whole};
  reply.honourRanges = true;
  reply.dropAfter = 400000;  // the server dies part-way
  server.serve("/file", reply);
  Recorded first = run(download("/file", ResumeMode::Continue));
  ASSERT_TRUE(first.outcome);
  EXPECT_FALSE(first.outcome->succeeded);
  // A failed transfer leaves exactly the 400000 bytes that arrived, and the next attempt takes its
  // offset from that file.
  EXPECT_EQ(readFile(dir / "file.temp"), whole.substr(0, 400000));

  reply.dropAfter.reset();
  server.serve("/file", reply);
  Recorded second = run(download("/file", ResumeMode::Continue));
  ASSERT_TRUE(second.outcome && second.outcome->succeeded) << second.outcome->error;
  EXPECT_TRUE(readFile(dir / "file.temp") == whole);
  ASSERT_EQ(second.heads.size(), 1u);
  EXPECT_EQ(second.heads[0].status, 206);
  EXPECT_EQ(second.heads[0].resumedFrom, 400000);
  // Progress counts only this transfer's bytes: 1048593 - 400000 = 648593.
  EXPECT_EQ(second.received, static_cast<std::int64_t>(whole.size()) - 400000);
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].headers.at("range"), "bytes=400000-");
  EXPECT_EQ(seen[1].bodyBytesSent, static_cast<std::int64_t>(whole.size()) - 400000);
}

TEST_F(CurlHttpClientTest, AResumedDownloadEndsByteExactWhateverTheServerAnswers) {
  const std::string whole = patternBytes(200000);
  // Appending to these 5000 bytes would give a wrong file in each case, so only a full rewrite
  // passes.
  const std::string stale(5000, 'x');  // not a prefix of the file
  struct Case {
    const char* name;
    ScriptedHttpServer::Handler handler;
  };
  const Case cases[] = {
      {"ignores ranges", [&](const HttpExchange&) { return ScriptedReply(200, whole); }},
      {"sends a part from elsewhere",
       [&](const HttpExchange& e) {
         // The client asks from byte 5000 but is offered bytes from 1000. Only a request without a
         // range gets the whole file, so it has to ask again.
         if (e.headers.count("range") == 0)
           return ScriptedReply(200, whole);
         return ScriptedReply(206, whole.substr(1000),
                              {{"Content-Range", "bytes 1000-199999/200000"}});
       }},
      {"says the file shrank",
       [&](const HttpExchange& e) {
         // The server reports 3000 bytes while 5000 are held, so the local file cannot be a
         // finished copy and must be fetched from the start.
         if (e.headers.count("range") == 0)
           return ScriptedReply(200, whole);
         return ScriptedReply(416, "", {{"Content-Range", "bytes */3000"}});
       }},
  };
  for (const Case& c : cases) {
    // Each case needs the stale file back, since the one before it left the correct content there.
    writeFile(dir / "file.temp", stale);
    server.on("/file", c.handler);
    Recorded r = run(download("/file", ResumeMode::Continue));
    ASSERT_TRUE(r.outcome && r.outcome->succeeded) << c.name;
    EXPECT_TRUE(readFile(dir / "file.temp") == whole) << c.name;
    ASSERT_FALSE(r.heads.empty()) << c.name;
    // A retry may report more than one head, so the last one counts; its offset of 0 says the file
    // was written from the beginning.
    EXPECT_EQ(r.heads.back().resumedFrom, 0) << c.name;
  }
}

TEST_F(CurlHttpClientTest, AFinishedFileIsNotFetchedAgainAndErrorsKeepThePartialFile) {
  const std::string whole = patternBytes(5000);
  ScriptedReply reply{200, whole};
  reply.honourRanges = true;
  server.serve("/file", reply);
  // All 5000 bytes are already held, so nothing remains from offset 5000 on; that must count as
  // success and leave the file as it is.
  writeFile(dir / "file.temp", whole);
  Recorded done = run(download("/file", ResumeMode::Continue));
  ASSERT_TRUE(done.outcome && done.outcome->succeeded);
  EXPECT_TRUE(readFile(dir / "file.temp") == whole);

  server.serve("/file", ScriptedReply(404, "gone"));
  writeFile(dir / "file.temp", whole.substr(0, 100));
  Recorded refused = run(download("/file", ResumeMode::Continue));
  ASSERT_TRUE(refused.outcome);
  EXPECT_FALSE(refused.outcome->succeeded);
  EXPECT_EQ(refused.outcome->status, 404);
  // The error page's text must not be added to the file or replace it, so that a later attempt can
  // still resume from 100 bytes.
  EXPECT_EQ(readFile(dir / "file.temp"), whole.substr(0, 100));
}

TEST_F(CurlHttpClientTest, StartingOverReplacesWhatTheFileHeld) {
  server.serve("/file", ScriptedReply(200, "fresh"));
  // The old text has 22 bytes and the new one 5, so a file that was not emptied first would keep a
  // visible tail.
  writeFile(dir / "file.temp", "old and longer content");
  Recorded r = run(download("/file", ResumeMode::StartOver));
  ASSERT_TRUE(r.outcome && r.outcome->succeeded);
  EXPECT_EQ(readFile(dir / "file.temp"), "fresh");
  // Starting over must not ask for a range, even though a file is present.
  EXPECT_EQ(server.exchanges()[0].headers.count("range"), 0u);
}

TEST_F(CurlHttpClientTest, CookiesComeFromTheSharedStoreAndGoBackToIt) {
  platform::test::TestCookieJar jar;
  jar.cookies.push_back({"session", "abc", "127.0.0.1", "/", false, 0});
  // A cookie of an unrelated host, which must be sent to neither address.
  jar.cookies.push_back({"elsewhere", "no", "example.com", "/", false, 0});
  // The cookie of 127.0.0.1 must not follow a redirect to another host.
  const std::string otherHost =
      "http://localhost:" + server.url("/").substr(std::string("http://127.0.0.1:").size());
  server.serve("/login", ScriptedReply(302, "",
                                       {{"Set-Cookie", "token=xyz; Path=/"},
                                        {"Location", otherHost + "landing"}}));
  server.serve("/landing", ScriptedReply(200, "landed", {{"Set-Cookie", "seen=1"}}));
  HttpRequest request = get("/login");
  request.cookies = &jar;
  Recorded r = run(request);
  ASSERT_TRUE(r.outcome && r.outcome->succeeded);
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].headers.at("cookie"), "session=abc");
  // The hop to localhost carries neither the stored session cookie nor the token that the redirect
  // has just set.
  EXPECT_EQ(seen[1].headers.count("cookie"), 0u);
  ASSERT_EQ(jar.storedHeaders.size(), 2u);
  // Each header is stored with the address that sent it, in order of arrival; the redirect's
  // cookie counts although its response is not reported.
  EXPECT_EQ(jar.storedHeaders[0],
            std::make_pair(server.url("/login"), std::string("token=xyz; Path=/")));
  EXPECT_EQ(jar.storedHeaders[1], std::make_pair(otherHost + "landing", std::string("seen=1")));
}

}  // namespace
}  // namespace corvane::net
