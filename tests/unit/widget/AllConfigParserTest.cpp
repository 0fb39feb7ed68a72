#include "widget/AllConfigParser.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::TempDir;

// The XML declaration must be the very first characters of a document, so the text starts right
// after the opening parenthesis. Several parts are there to be left out of the result: the xmlns
// attribute, the license text "MIT" and the feature element.
constexpr const char* kFullConfig = R"(<?xml version="1.0" encoding="utf-8"?>
<widget xmlns="http://www.w3.org/ns/widgets" appId="1234" version="1.0.2" channelCode="ch01">
	<name>My App</name>
	<description>Demo &amp; test</description>
	<author email="jane@example.com" href="http://jane.example">Jane</author>
	<license href="http://license.example/l">MIT</license>
	<icon src="icon.png" width="57"/>
	<content src="index.html" encoding="utf-8"/>
	<obfuscation>true</obfuscation>
	<logServerIp>10.0.0.1</logServerIp>
	<updateUrl>http://update.example/u?a=1&amp;b=2</updateUrl>
	<showMySpace>false</showMySpace>
	<orientation>9</orientation>
	<preload>true</preload>
	<feature name="ignored">passed over</feature>
</widget>
)";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller reads it. Binary mode keeps the bytes exactly as given.
void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Comparing whole dictionaries also catches surplus entries, so a parser that started to store the
// feature element or the license text would fail here.
TEST(AllConfigParser, ReadsEveryEntryOfACompleteFile) {
  AllConfigParser parser;
  const ConfigDict dict = parser.parseData(kFullConfig);
  EXPECT_TRUE(parser.succeeded());
  // Values stay text whatever they look like: width is "57" and preload is "true". The author's
  // element text is filed under "name" beside its attributes, while escaped ampersands arrive
  // decoded.
  const ConfigDict expected = {
      {"widget", {{"appId", "1234"}, {"version", "1.0.2"}, {"channelCode", "ch01"}}},
      {"name", "My App"},
      {"description", "Demo & test"},
      {"author",
       {{"email", "jane@example.com"}, {"href", "http://jane.example"}, {"name", "Jane"}}},
      {"license", {{"href", "http://license.example/l"}}},
      {"icon", {{"src", "icon.png"}, {"width", "57"}}},
      {"content", {{"src", "index.html"}, {"encoding", "utf-8"}}},
      {"obfuscation", "true"},
      {"logServerIp", "10.0.0.1"},
      {"updateUrl", "http://update.example/u?a=1&b=2"},
      {"showMySpace", "false"},
      {"orientation", "9"},
      {"preload", "true"},
  };
  EXPECT_EQ(dict, expected) << dict.dump(2);
}

// One document with the complete dictionary it must give; the label is printed on failure to
// identify the row.
struct ParseCase {
  const char* label;
  const char* xml;
  ConfigDict expected;
};

// Widget attributes are picked by exact name, while those of content are copied under the spelling
// used. In the first row APPID therefore vanishes and only version "2" remains, yet SRC survives
// as "SRC".
TEST(AllConfigParser, NamesSpellingsAndText) {
  // In the line feed and tab row, the author's text is split by an empty child element. The
  // dropped run after that child leaves the name empty instead of keeping "Jane". In the encoding
  // row, byte E9 is é in ISO-8859-1 and must come out as its UTF-8 form, C3 A9.
  const ParseCase cases[] = {
      {"element names in any case, attribute names exactly",
       R"(<WIDGET APPID="x" version="2"><Name>N</Name><CONTENT SRC="a.html"/><LogServerIP>h</LogServerIP></WIDGET>)",
       {{"widget", {{"version", "2"}}},
        {"name", "N"},
        {"content", {{"SRC", "a.html"}}},
        {"logServerIp", "h"}}},
      {"lower-case identity attributes win over the camel-case ones",
       R"(<widget appId="camel" appid="lower" channelCode="C" channelcode="c"/>)",
       {{"widget", {{"appId", "lower"}, {"channelCode", "c"}}}}},
      {"a widget element without attributes gives no entry",
       R"(<widget><name>N</name></widget>)",
       {{"name", "N"}}},
      {"prefixed elements are matched by their local name",
       R"(<w:widget xmlns:w="urn:w" appId="p"><w:name>Prefixed</w:name></w:widget>)",
       {{"widget", {{"appId", "p"}}}, {"name", "Prefixed"}}},
      {"prefixed attributes keep their prefix",
       R"(<widget xmlns:x="urn:x"><icon x:src="prefixed.png" src="plain.png"/></widget>)",
       {{"icon", {{"x:src", "prefixed.png"}, {"src", "plain.png"}}}}},
      {"text is kept as it stands",
       "<widget><name>  Spaced\tName \n</name></widget>",
       {{"name", "  Spaced\tName \n"}}},
      {"a run that is exactly a line feed and a tab is dropped",
       "<widget><author email=\"e\">Jane<b/>\n\t</author><name>\n\t</name></widget>",
       {{"author", {{"email", "e"}, {"name", ""}}}, {"name", ""}}},
      {"other runs of blank text are kept",
       "<widget><name>\n\t\t</name></widget>",
       {{"name", "\n\t\t"}}},
      {"an author without attributes still gets a map",
       "<widget><author>Solo</author></widget>",
       {{"author", {{"name", "Solo"}}}}},
      {"declared encodings are read as text",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><widget><name>caf\xE9</name></widget>",
       {{"name", "caf\xC3\xA9"}}},
      {"a doctype without entity declarations is accepted",
       "<!DOCTYPE widget><widget><name>N</name></widget>",
       {{"name", "N"}}},
  };
  for (const auto& c : cases) {
    // A new parser for each row keeps succeeded() and any collected entries from carrying over to
    // the next one.
    AllConfigParser parser;
    const ConfigDict dict = parser.parseData(c.xml);
    EXPECT_TRUE(parser.succeeded()) << c.label;
    EXPECT_EQ(dict, c.expected) << c.label << "\n" << dict.dump(2);
  }
}

// Attributes are recorded when a start tag is read, but text only when its element closes. That is
// why the icon whose end tag never comes still has its src, while the description cut off in
// mid-text is absent.
TEST(AllConfigParser, MalformedFilesKeepWhatWasReadBeforeTheFault) {
  const ParseCase cases[] = {
      {"truncated",
       R"(<widget appId="a"><name>N</name><description>cut)",
       {{"widget", {{"appId", "a"}}}, {"name", "N"}}},
      {"mismatched tags",
       R"(<widget appId="a"><name>N</name><icon src="i"></content></widget>)",
       {{"widget", {{"appId", "a"}}}, {"name", "N"}, {"icon", {{"src", "i"}}}}},
      {"undeclared entity",
       R"(<widget><name>N</name><preload>&nope;</preload></widget>)",
       {{"name", "N"}}},
      {"not XML at all", "just some text", ConfigDict::object()},
      {"empty", "", ConfigDict::object()},
  };
  for (const auto& c : cases) {
    AllConfigParser parser;
    const ConfigDict dict = parser.parseData(c.xml);
    EXPECT_FALSE(parser.succeeded()) << c.label;
    EXPECT_EQ(dict, c.expected) << c.label << "\n" << dict.dump(2);
  }
}

// Entities declared inside the document must make the parse fail before the name is stored. The
// files written first give the external references a real target, so a parser that did follow them
// would show the marker text in its result.
TEST(AllConfigParser, RefusesDocumentsThatDeclareEntities) {
  TempDir dir;
  writeFile(dir / "secret.txt", "TOP-SECRET");
  writeFile(dir / "evil.dtd",
            "<!ENTITY leak SYSTEM \"file://" + (dir / "secret.txt").string() + "\">");
  // Each level refers ten times to the one below, so lol9 would stand for 10^9 copies of a
  // three-byte text, about 3 GB, if it were expanded.
  const std::string billionLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE widget [
 <!ENTITY lol "lol">
 <!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>
<widget appId="a"><name>&lol9;</name></widget>)";
  // The entity is declared in the document itself but its content would come from the marker file.
  const std::string externalEntity = "<!DOCTYPE widget [<!ENTITY xxe SYSTEM \"file://" +
                                     (dir / "secret.txt").string() +
                                     "\">]><widget appId=\"a\"><name>&xxe;</name></widget>";
  // This goes one step further round: expanding %dtd; would load evil.dtd, and only that file
  // declares the entity used in the name.
  const std::string parameterEntity = "<!DOCTYPE widget [<!ENTITY % dtd SYSTEM \"file://" +
                                      (dir / "evil.dtd").string() +
                                      "\"> %dtd;]><widget appId=\"a\"><name>&leak;</name></widget>";
  // Here the document only names evil.dtd and declares no entity of its own, so it is not among
  // the refused ones in the loop below.
  const std::string externalSubset = "<!DOCTYPE widget SYSTEM \"file://" +
                                     (dir / "evil.dtd").string() +
                                     "\"><widget appId=\"a\"><name>&leak;</name></widget>";

  for (const std::string& xml : {billionLaughs, externalEntity, parameterEntity}) {
    AllConfigParser parser;
    const ConfigDict dict = parser.parseData(xml);
    EXPECT_FALSE(parser.succeeded()) << xml;
    EXPECT_FALSE(dict.contains("name")) << xml;
    // Searching the serialized dictionary covers every key and value, not just the name.
    EXPECT_EQ(dict.dump().find("TOP-SECRET"), std::string::npos) << xml;
  }

  // An external subset declares nothing itself; it is never loaded, so its
  // entities stay unknown and their references are passed over.
  AllConfigParser parser;
  const ConfigDict dict = parser.parseData(externalSubset);
  EXPECT_EQ(dict, (ConfigDict{{"widget", {{"appId", "a"}}}, {"name", ""}})) << dict.dump();
}

// Serves one canned HTTP answer on a loopback port.
class OneShotHttpServer {
 public:
  // Binds, listens and reads back the port before the thread starts, so url() is usable as soon as
  // construction ends. A client that connects before accept is reached waits in the listen queue.
  explicit OneShotHttpServer(std::string response) {
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves the port at 0, which asks the system for any free one; getsockname then tells
    // which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(mListener, 1) != 0 ||
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
      // The thread has not been started at this point, so the destructor finds nothing to join.
      return;
    }
    mPort = ntohs(address.sin_port);
    // The answer is moved into the closure and belongs to the thread. The captured this pointer
    // requires the object to stay in place while the thread runs.
    mServer = std::thread([this, answer = std::move(response)] {
      const int client = ::accept(mListener, nullptr, nullptr);
      // Reached when the destructor shuts the listener down without any client having connected.
      if (client < 0) {
        return;
      }
      std::string request;
      char buffer[1024];
      // Reads up to the blank line that ends the request headers. Closing a socket with unread
      // input can reset the connection and lose the answer on its way to the client.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) {
          break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // A write may accept fewer bytes than offered, so the loop continues from the first unsent
      // byte.
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t put = ::write(client, answer.data() + sent, answer.size() - sent);
        if (put <= 0) {
          break;
        }
        sent += static_cast<std::size_t>(put);
      }
      ::close(client);
    });
  }
  // The shutdown wakes a thread still blocked in accept; only then can join return. The descriptor
  // is closed last because the thread uses it until it ends.
  ~OneShotHttpServer() {
    ::shutdown(mListener, SHUT_RDWR);
    if (mServer.joinable()) {
      mServer.join();
    }
    ::close(mListener);
  }
  OneShotHttpServer(const OneShotHttpServer&) = delete;
  OneShotHttpServer& operator=(const OneShotHttpServer&) = delete;

  // The server never looks at the requested path, so the file name here has no effect on the
  // answer.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/config.xml"; }

 private:
  int mListener = -1;
  int mPort = 0;
  std::thread mServer;
};

// Content-Length counts the bytes of the body, and Connection: close matches a server that hangs
// up after one answer.
std::string httpAnswer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// One parser serves all the requests in turn, so each outcome must replace the state left by the
// one before.
TEST(AllConfigParser, ReadsFilesAndHttpAddresses) {
  TempDir dir;
  writeFile(dir / "config.xml", kFullConfig);
  AllConfigParser parser;

  const auto fromFile = parser.initwithReqData((dir / "config.xml").string());
  ASSERT_TRUE(fromFile.has_value());
  EXPECT_EQ((*fromFile)["name"], "My App");

  {
    // The inner scope ends this server, and joins its thread, before the next one is created.
    OneShotHttpServer server(
        httpAnswer("200 OK", "<widget appId=\"net\"><name>Net</name></widget>"));
    const auto fromHttp = parser.initwithReqData(server.url());
    ASSERT_TRUE(fromHttp.has_value());
    EXPECT_EQ((*fromHttp)["widget"]["appId"], "net");
    EXPECT_TRUE(parser.succeeded());
  }
  {
    // The error page is well-formed XML on purpose: the status alone must cause the refusal, and
    // succeeded() must fall back to false after the previous success.
    OneShotHttpServer server(
        httpAnswer("404 Not Found", "<widget><name>Error page</name></widget>"));
    EXPECT_FALSE(parser.initwithReqData(server.url()).has_value());
    EXPECT_FALSE(parser.succeeded());
  }

  EXPECT_FALSE(parser.initwithReqData((dir / "missing.xml").string()).has_value());
  EXPECT_FALSE(parser.initwithReqData(dir.path().string()).has_value()) << "a folder";
  // Only "http://" names an address; anything else is a file path.
  EXPECT_FALSE(parser.initwithReqData("https://127.0.0.1:1/config.xml").has_value());
}

}  // namespace
}  // namespace corvane
