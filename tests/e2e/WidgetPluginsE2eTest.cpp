// zodWidget, zodCorvane and protected pages in the engine program: real
// pages in the real web view, their console lines read from its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "LocalHttpServer.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

// These ids are also written out as literals in the page scripts and in the expected answers
// below, so a changed value has to be changed in all of those places.
constexpr const char* kMainAppId = "10001000";
constexpr const char* kSubAppId = "30003003";
constexpr const char* kOtherSubAppId = "40004004";
constexpr const char* kPluginAppId = "50005005";

// Every page logs through this helper; the test reads lines starting "E2E ".
constexpr const char* kLogHelper = "<script>function log(s){console.log('E2E '+s);}</script>";

// Writes a widget's config.xml, making its folder first. The name is "w" plus the app id, which
// the expected JSON relies on ("w10001000"). An empty version leaves the attribute out altogether
// instead of writing it empty. The extra text goes in as it stands, so it must be well-formed
// child elements.
void writeConfig(const fs::path& dir, const std::string& appId, const std::string& extra = "",
                 const std::string& version = "1.0.0") {
  fs::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before an engine can be started on it.
  std::ofstream(dir / "config.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<widget appId=\"" << appId << "\""
      << (version.empty() ? "" : " version=\"" + version + "\"") << ">\n  <name>w" << appId
      << "</name>\n  <content src=\"index.html\"/>\n"
      << extra << "</widget>\n";
}

// Writes a page that runs the given script from zodOnload. The body comes before that script, so
// elements and functions in it exist by the time the script runs. The script text is pasted into a
// script element, so it must not spell out the closing tag; the callers split it in two string
// pieces instead.
void writePage(const fs::path& file, const std::string& onload, const std::string& body = "") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset='utf-8'>" << kLogHelper
                      << "</head><body>" << body << "<script>window.zodOnload=function(){" << onload
                      << "};</script></body></html>";
}

// The lines the pages logged, in order, without their "E2E " mark.
std::vector<std::string> logged(const EngineRun& run) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < run.out.size()) {
    // A last line without a line end still counts: end becomes the size, and from then passes it,
    // which ends the loop. For example "E2E a", "x" and "E2E b" on three lines give "a" and "b".
    size_t end = run.out.find('\n', from);
    if (end == std::string::npos) {
      end = run.out.size();
    }
    const std::string line = run.out.substr(from, end - from);
    if (line.starts_with("E2E ")) {
      lines.push_back(line.substr(4));
    }
    from = end + 1;
  }
  return lines;
}

// Where `line` stands among `lines`; -1 when it is missing.
long indexOf(const std::vector<std::string>& lines, const std::string& line) {
  // Compares whole lines and gives the first match. As a missing line yields -1, a "greater than"
  // check between two lines says something about order once the earlier line is known to be there;
  // that is why the tests check the first of a series with "at least 0".
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : std::distance(lines.begin(), it);
}

// The prefix must stand at the very start of the line, so counting "start " leaves out "sub start
// 2".
long countOf(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

// Binary mode keeps the bytes as they are on disk, which the comparison of two files needs. A file
// that cannot be opened reads as an empty string.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own temporary folder with a widget and a home directory inside. The paths
// are built from one another, so folder must stay declared first and home before widgets. They are
// names until writeConfig or writePage creates the directories.
class WidgetPluginsE2eTest : public ::testing::Test {
 protected:
  // The seconds become the value of --quit-after, so they have to cover the whole exchange between
  // the pages, not just the start.
  std::vector<std::string> engineArgs(const fs::path& widgetDir, const fs::path& homeDir,
                                      int seconds) {
    return {"run",          widgetDir.string(),     "--home", homeDir.string(), "--headless",
            "--quit-after", std::to_string(seconds)};
  }

  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  fs::path widgets = home / "Documents" / "widgets";
};

// The main widget starts a sub widget, which starts its plug-in widget. The plug-in finishes with
// a result, the sub widget hears it, waits 300 ms and finishes with a result of its own, which
// goes to the main widget. Each page logs its part, and the checks follow that path through the
// order of the lines.
TEST_F(WidgetPluginsE2eTest, AMainWidgetStartsASubWidgetAndHearsItsResult) {
  // The config names an icon, but no icon.png is written: the test expects the address alone.
  writeConfig(widget, kMainAppId, "  <icon src=\"icon.png\"/>\n");
  // The opener information and the result hold quotes, backslashes, line
  // ends, CJK text and the end of a script element.
  writePage(widget / "index.html",
            "zodWidget.cbStartWidget=function(o,t,c){log('start '+c);};"
            "zodWindow.onStateChange=function(s){log('main state '+s);};"
            "zodCorvane.cbGetMainWidgetId=function(o,t,v){log('main id '+v);};"
            "zodCorvane.cbGetCurrentWidgetInfo=function(o,t,v){log('current '+v);};"
            "zodCorvane.getMainWidgetId();zodCorvane.getCurrentWidgetInfo();"
            "zodWidget.startWidget('','0','onResult','');"
            "zodWidget.startWidget('404','0','onResult','');"
            "zodWidget.startWidget('30003003','5','onResult',"
            "\"it's \\\"q\\\" \\\\ line\\nfeed 中文 </\"+\"script>\",'300');"
            "zodWidget.startWidget('30003003','5','onResult','second');",
            "<script>function onResult(t){log('result '+JSON.stringify(t));}</script>");
  // Sub widgets are looked for under Documents/widgets in the home directory, in a folder named by
  // their app id.
  writeConfig(widgets / kSubAppId, kSubAppId);
  writePage(widgets / kSubAppId / "index.html",
            "zodWidget.cbGetOpenerInfo=function(o,t,i){log('sub info '+JSON.stringify(i));};"
            "zodWidget.cbStartWidget=function(o,t,c){log('sub start '+c);};"
            "zodWindow.onStateChange=function(s){log('sub state '+s);};"
            "zodCorvane.cbGetCurrentWidgetInfo=function(o,t,v){log('sub current '+v);};"
            "zodCorvane.getCurrentWidgetInfo();"
            "zodWidget.getOpenerInfo();"
            "zodWidget.startWidget('40004004','0','cb','');"
            "zodWidget.startWidget('50005005','0','onPluginResult','for plug-in');",
            "<script>function onPluginResult(t){log('plug-in result '+JSON.stringify(t));"
            "setTimeout(function(){zodWidget.finishWidget("
            "'back \"to\" \\'you\\'\\r\\n\\\\ 结果 </'+'script>');},300);}</script>");
  // This widget really exists on disk, so the answer 2 the sub widget gets for it comes from who
  // is asking, not from missing files.
  writeConfig(widgets / kOtherSubAppId, kOtherSubAppId);
  writePage(widgets / kOtherSubAppId / "index.html", "log('other sub loaded');");
  // The plug-in widget lies in the plugin folder of the sub widget itself, which is what puts it
  // within that widget's reach.
  writeConfig(widgets / kSubAppId / "plugin" / kPluginAppId, kPluginAppId);
  writePage(widgets / kSubAppId / "plugin" / kPluginAppId / "index.html",
            "zodWidget.cbGetOpenerInfo=function(o,t,i){log('plug-in info '+JSON.stringify(i));"
            "zodWidget.finishWidget('from plug-in');};"
            "zodWidget.getOpenerInfo();");

  const EngineRun run = runEngine(engineArgs(widget, home, 25));
  ASSERT_TRUE(run.finished) << describe(run);
  const std::vector<std::string> lines = logged(run);
  const std::string all = describe(run);

  // Empty app id 1, unknown 2, started 0; the second start while the first
  // is under way gets no answer.
  EXPECT_GE(indexOf(lines, "start 1"), 0) << all;
  EXPECT_GT(indexOf(lines, "start 2"), indexOf(lines, "start 1")) << all;
  EXPECT_GT(indexOf(lines, "start 0"), indexOf(lines, "start 2")) << all;
  EXPECT_EQ(countOf(lines, "start "), 3) << all;
  EXPECT_GE(indexOf(lines, "main id 10001000"), 0) << all;
  // The main widget's icon (a file address in the engine's copy, which the
  // log names by the author's folder); a widget without an icon has no
  // "icon" member.
  const std::string icon = (widget / "icon.png").string();
  // The answer is compared as text, so the order of the members and the lack of spaces are part of
  // what is expected.
  EXPECT_GE(indexOf(lines, R"(current {"appId":"10001000","icon":")" + icon +
                               R"(","name":"w10001000","version":"1.0.0"})"),
            0)
      << all;
  EXPECT_GE(
      indexOf(lines, R"(sub current {"appId":"30003003","name":"w30003003","version":"1.0.0"})"), 0)
      << all;

  // The sub widget comes to the front and reads what its opener gave.
  EXPECT_GE(indexOf(lines, "main state 1"), 0) << all;
  EXPECT_GE(indexOf(lines, "sub state 0"), 0) << all;
  // The page logs the text through JSON.stringify, which writes the line feed as a backslash and
  // an n. The text thus stays on one output line and logged() does not cut it in two.
  EXPECT_GE(indexOf(lines, R"(sub info "it's \"q\" \\ line\nfeed 中文 </script>")"), 0) << all;
  // Another sub widget is out of its reach; its own plug-in widget is not.
  EXPECT_GE(indexOf(lines, "sub start 2"), 0) << all;
  EXPECT_GT(indexOf(lines, "sub start 0"), indexOf(lines, "sub start 2")) << all;
  EXPECT_EQ(indexOf(lines, "other sub loaded"), -1) << all;
  EXPECT_GE(indexOf(lines, R"(plug-in info "for plug-in")"), 0) << all;
  EXPECT_GE(indexOf(lines, R"(plug-in result "from plug-in")"), 0) << all;

  // The result reaches the main widget exactly, which is in front again.
  const long result = indexOf(lines, R"(result "back \"to\" 'you'\r\n\\ 结果 </script>")");
  EXPECT_GT(result, indexOf(lines, R"(plug-in result "from plug-in")")) << all;
  // This has to stop the test: with -1 the search below would start before the first line.
  ASSERT_GE(result, 0) << all;
  // The search starts at the result because a "main state 0" from before it would not show that
  // the main widget came back to the front.
  const auto front = std::find(lines.begin() + result, lines.end(), "main state 0");
  EXPECT_NE(front, lines.end()) << all;
}

// Each case gets its own widget, home and engine, and differs in the update address or the
// version. The answers are 0 with the update's data, 1 for an update element with nothing in it, 2
// when the server fails or cannot be reached, and 3 when the widget has no version.
TEST_F(WidgetPluginsE2eTest, CheckUpdateAnswersFromTheWidgetsUpdateAddress) {
  LocalHttpServer server;
  server.serve("/update",
               "<?xml version=\"1.0\"?><update><updateFileName>w.zip</updateFileName>"
               "<updateFileUrl>http://dl.example/w.zip</updateFileUrl><fileSize>2048</fileSize>"
               "<version>2.0.0</version></update>",
               "text/xml");
  server.serve("/none", "<?xml version=\"1.0\"?><update/>", "text/xml");
  server.serveStatus("/broken", 500);
  // The name is also the case's folder, so names must differ from one another.
  struct Case {
    std::string name;
    std::string updateUrl;
    std::string version;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"update", server.url("/update"), "1.0.0",
       R"({"name":"w.zip","result":0,"size":"2048","url":"http://dl.example/w.zip","version":"2.0.0"})"},
      {"none", server.url("/none"), "1.0.0", R"({"result":1})"},
      {"broken", server.url("/broken"), "1.0.0", R"({"result":2})"},
      {"unreachable", "http://127.0.0.1:1/update", "1.0.0", R"({"result":2})"},
      {"no-version", server.url("/update"), "", R"({"result":3})"},
  };
  // The engines run side by side, each long enough for a loaded machine;
  // this process serves them meanwhile.
  std::vector<GSubprocess*> running;
  for (const Case& c : cases) {
    const fs::path dir = folder / c.name;
    // The empty version of the last case makes writeConfig drop the attribute, which leads to
    // result 3.
    writeConfig(dir / "widget", kMainAppId, "  <updateUrl>" + c.updateUrl + "</updateUrl>\n",
                c.version);
    writePage(dir / "widget" / "index.html",
              "zodWidget.cbCheckUpdate=function(o,t,j){log('update '+t+' '+j);};"
              "zodWidget.checkUpdate();");
    std::string failure;
    running.push_back(
        startEngine(engineArgs(dir / "widget", dir / "home", 30), SessionBus::None, failure));
    ASSERT_NE(running.back(), nullptr) << failure;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    // The engines are collected in the order they were started, so index i stands for the same
    // case in both vectors. As they run at once, the whole wait is about as long as the slowest
    // engine, not the sum of five.
    const EngineRun run = waitForEngine(running[i]);
    ASSERT_TRUE(run.finished) << cases[i].name << describe(run);
    // The whole list is compared, so a second answer or a stray line fails the case as well as a
    // wrong one.
    EXPECT_EQ(logged(run), std::vector<std::string>{"update 1 " + cases[i].answer})
        << cases[i].name << describe(run);
  }
}

// Writes a plain widget, lets the command-line tool make a protected copy of it, looks at the
// copy's bytes and then runs the engine on the copy. The page's text has to be missing from the
// file and yet appear in the log.
TEST_F(WidgetPluginsE2eTest, AProtectedWidgetRunsWhileItsFilesHideTheirText) {
  const fs::path source = folder / "plain";
  writeConfig(source, kMainAppId, "  <obfuscation>true</obfuscation>\n");
  writePage(source / "index.html",
            "log('protected page '+document.getElementById('secret').textContent);",
            "<p id='secret'>only-in-the-page 秘密</p>");
  writeConfig(source / "sub", kSubAppId);
  // The command runs through the shell, so each path is quoted to survive spaces. The arguments
  // are the source folder, the folder to write and the Info.json of the engine's bundle.
  const std::string tool = std::string(CORVANE_PROTECT_BINARY) + " '" + source.string() + "' '" +
                           widget.string() + "' '" + CORVANE_ENGINE_BUNDLE + "/Info.json'";
  ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
  const std::string onDisk = readAll(widget / "index.html");
  EXPECT_EQ(onDisk.find("only-in-the-page"), std::string::npos);
  EXPECT_TRUE(onDisk.ends_with("QUELMO Safe Guard"));
  // The config is expected to come through byte for byte, unlike the page.
  EXPECT_EQ(readAll(widget / "config.xml"), readAll(source / "config.xml"));

  const EngineRun run = runEngine(engineArgs(widget, home, 15));
  ASSERT_TRUE(run.finished) << describe(run);
  EXPECT_EQ(run.exitStatus, 0) << describe(run);
  // The text comes from the loaded document, and its CJK part shows that the encoding survived the
  // round trip.
  EXPECT_EQ(logged(run), std::vector<std::string>{"protected page only-in-the-page 秘密"})
      << describe(run);
}

}  // namespace
}  // namespace corvane::e2e
