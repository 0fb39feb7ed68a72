// Calls whose arguments the method cannot use: each says what was wrong in
// the page's console, once, besides whatever answer the method gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/database/EUExDataBaseMgr.h"
#include "plugins/downloader/EUExDownloaderMgr.h"
#include "plugins/filemgr/EUExFileMgr.h"
#include "plugins/uploader/EUExUploaderMgr.h"
#include "plugins/xmlhttp/EUExXmlHttpMgr.h"
#include "support/PluginHarness.h"

namespace corvane::testing {
namespace {

// gtest builds a new fixture for each test, so the opIds and databases that one test leaves behind
// in the harness are gone in the next.
class ArgumentWarningsTest : public ::testing::Test {
 protected:
  ArgumentWarningsTest() {
    harness.registerPlugin<EUExFileMgr>("EUExFileMgr");
    harness.registerPlugin<EUExDataBaseMgr>("EUExDataBaseMgr");
    harness.registerPlugin<EUExXmlHttpMgr>("EUExXmlHttpMgr");
    harness.registerPlugin<EUExDownloaderMgr>("EUExDownloaderMgr");
    harness.registerPlugin<EUExUploaderMgr>("EUExUploaderMgr");
  }

  // The console warnings one call evaluated.
  std::vector<std::string> warningsOf(const std::string& object, const std::string& method,
                                      const std::vector<std::string>& args) {
    // Keeps the lines that begin with a console warning and drops callback lines. A call that both
    // warns and answers therefore still counts as one entry, and a call that just answers gives an
    // empty list.
    std::vector<std::string> warnings;
    for (const std::string& line : harness.call(object, method, args)) {
      if (line.starts_with("console.warn(")) {
        warnings.push_back(line);
      }
    }
    return warnings;
  }

  PluginHarness harness;
};

TEST_F(ArgumentWarningsTest, EachUnusableCallSaysWhatWasWrongOnce) {
  // Opens "db" first, so that the executeSql row below has nothing wrong with it but its opId
  // "one".
  harness.call("zodDataBaseMgr", "openDataBase", {"db", "1"});
  struct Case {
    std::string object;
    std::string method;
    std::vector<std::string> args;
    std::string warning;
  };
  // The rows share one harness and run in order. The "send" row passes just the opId 1, yet its
  // warning names "PUT": that method was remembered from the "open" row above it, so the two must
  // stay in this order. The \\\" in these literals is a backslash and a quote in the evaluated
  // line, because the message stands inside a script string.
  const Case cases[] = {
      {"zodXmlHttpMgr",
       "open",
       {"1", "PUT", "http://127.0.0.1:1/", ""},
       "corvane: zodXmlHttpMgr.open: the method \\\"PUT\\\" is not one this engine sends (GET or "
       "POST), so the request never starts"},
      {"zodXmlHttpMgr",
       "send",
       {"1"},
       "corvane: zodXmlHttpMgr.send: the method \\\"PUT\\\" is not one this engine sends (GET or "
       "POST), so the request never starts"},
      // Two problems in one call: only the first is told.
      {"zodXmlHttpMgr",
       "open",
       {"abc", "DELETE", "http://127.0.0.1:1/", ""},
       "corvane: zodXmlHttpMgr.open: the opId \\\"abc\\\" is not a number, so its answers report "
       "0"},
      {"zodDownloaderMgr",
       "createDownloader",
       {""},
       "corvane: zodDownloaderMgr.createDownloader: no opId was given, so its answers report 0"},
      {"zodDownloaderMgr",
       "download",
       {"9", "http://127.0.0.1:1/f", "wgt://f", "0"},
       "corvane: zodDownloaderMgr.download: no downloader was created under the opId \\\"9\\\""},
      {"zodDownloaderMgr",
       "closeDownloader",
       {"9"},
       "corvane: zodDownloaderMgr.closeDownloader: no downloader was created under the opId "
       "\\\"9\\\""},
      {"zodUploaderMgr",
       "createUploader",
       {"2", "ftp://host/x"},
       "corvane: zodUploaderMgr.createUploader: \\\"ftp://host/x\\\" is not an http or https "
       "address"},
      {"zodUploaderMgr",
       "uploadFile",
       {"2", "", "file", "0"},
       "corvane: zodUploaderMgr.uploadFile: no path was given"},
      {"zodFileMgr",
       "openFile",
       {"x", "wgt://a.txt", "1"},
       "corvane: zodFileMgr.openFile: the opId \\\"x\\\" is not a number, so its answers report 0"},
      {"zodFileMgr", "createFile", {"3", ""}, "corvane: zodFileMgr.createFile: no path was given"},
      {"zodDataBaseMgr",
       "executeSql",
       {"db", "one", "SELECT 1"},
       "corvane: zodDataBaseMgr.executeSql: the opId \\\"one\\\" is not a number, so its answers "
       "report 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + "." + c.method);
    // Comparing the whole list checks the count along with the text: no warning, a second warning
    // or a changed word each fail the row that SCOPED_TRACE names.
    EXPECT_EQ(warningsOf(c.object, c.method, c.args),
              std::vector<std::string>{"console.warn('" + c.warning + "');"});
  }
}

TEST_F(ArgumentWarningsTest, UsableCallsWarnOfNothing) {
  harness.call("zodDataBaseMgr", "openDataBase", {"db", "1"});
  // "7a" passes as an opId although "abc" in the test above does not, so text that merely starts
  // with a number draws no warning. The method is accepted in lower case too.
  EXPECT_TRUE(
      warningsOf("zodXmlHttpMgr", "open", {"7a", "get", "http://127.0.0.1:1/", ""}).empty());
  EXPECT_TRUE(warningsOf("zodFileMgr", "createFile", {"3", "wgt://a.txt"}).empty());
  // Needs the database opened at the top of the test, as the executeSql row above does.
  EXPECT_TRUE(warningsOf("zodDataBaseMgr", "executeSql", {"db", "2", "SELECT 1"}).empty());
  EXPECT_TRUE(warningsOf("zodDownloaderMgr", "createDownloader", {"5"}).empty());
}

}  // namespace
}  // namespace corvane::testing
