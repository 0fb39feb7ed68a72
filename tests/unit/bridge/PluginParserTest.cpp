/*
 * Checks the JavaScript stub text generated from plugin declaration files, mostly by exact
 * comparison. Small cases go through parseBody, which adds the XML header and root element, then
 * parseText, which writes the file and runs a fresh parser on it; stub supplies the expected line
 * for one method. A missing optional means there was nothing to read, while an empty string means
 * a file was read but gave no stubs. The last test reads the shipped plugin.xml and needs
 * CORVANE_TEST_RESOURCES to be set.
 */
#include "bridge/PluginParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::TempDir;

// Binary mode keeps line feeds and tabs exactly as given, which the whitespace cases rely on. The
// temporary stream closes at the end of its statement, so the content is on disk before a parser
// opens the path. The file name is fixed, so a second call with the same directory overwrites the
// first file.
std::filesystem::path writeFile(const TempDir& dir, const std::string& content) {
  auto path = dir / "plugin.xml";
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::optional<std::string> parseText(const std::string& content) {
  // The directory has to outlive the parse; the returned string owns its text and does not depend
  // on it.
  TempDir dir;
  PluginParser parser;
  return parser.initPluginJS(writeFile(dir, content));
}

std::optional<std::string> parseBody(const std::string& body) {
  // The body touches the root tags directly, so whitespace that reaches the parser inside the root
  // comes from the case itself.
  return parseText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<uexplugins>" + body +
                   "</uexplugins>\n");
}

// For "zodA" and "open" this gives
// zodA.open=function(){zod.exec('zodA.open/'+zodJoin(arguments));}; and a line feed. The object
// and method appear twice, as the assigned member and as the command it sends.
std::string stub(const std::string& object, const std::string& method) {
  return object + "." + method + "=function(){zod.exec('" + object + "." + method +
         "/'+zodJoin(arguments));};\n";
}

TEST(PluginParserTest, TwoPluginFileGivesExactStubText) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<uexplugins>\n"
      "\t<plugin name=\"zodA\">\n"
      "\t\t<method name=\"open\"/>\n"
      "\t\t<method name=\"close\"/>\n"
      "\t</plugin>\n"
      "\t<plugin name=\"zodB\">\n"
      "\t\t<property name=\"version\">\"1.0\"</property>\n"
      "\t\t<method name=\"get\"/>\n"
      "\t</plugin>\n"
      "</uexplugins>\n";
  // Written out in full, so the format is pinned down independently of stub(). An empty line opens
  // each object, the property comes before the methods, and the quotes around 1.0 are copied from
  // the file because the value is script text, not a plain string.
  const std::string expected =
      "\n"
      "window.zodA={};\n"
      "zodA.open=function(){zod.exec('zodA.open/'+zodJoin(arguments));};\n"
      "zodA.close=function(){zod.exec('zodA.close/'+zodJoin(arguments));};\n"
      "\n"
      "window.zodB={};\n"
      "zodB.version=\"1.0\";\n"
      "zodB.get=function(){zod.exec('zodB.get/'+zodJoin(arguments));};\n";

  TempDir dir;
  const auto path = writeFile(dir, file);
  PluginParser parser;
  EXPECT_EQ(parser.initPluginJS(path), expected);
  // A second run starts from a clean state instead of appending to the first.
  EXPECT_EQ(parser.initPluginJS(path), expected);
}

TEST(PluginParserTest, DeclarationRules) {
  struct Case {
    const char* what;
    std::string body;
    std::string expected;
  };
  // Some results depend on how the text is split. The XML comment after 'x' separates it from the
  // line feed and tab, which then form a run of their own and are dropped; without such a break,
  // the line feeds and tabs around a value stay in the output. A nameless plugin after zodA emits
  // the object line for zodA again before its own methods. A refused plugin name drops that
  // plugin's methods too, while a refused method or property name drops only itself.
  const std::vector<Case> cases = {
      {"no methods and no property: only the object line", "<plugin name=\"zodA\"></plugin>",
       "\nwindow.zodA={};\n"},
      {"the second of two properties wins",
       "<plugin name=\"zodA\"><property name=\"a\">1</property>"
       "<property name=\"b\">2</property></plugin>",
       "\nwindow.zodA={};\nzodA.b=2;\n"},
      {"empty, indentation-only and blank property texts are skipped",
       "<plugin name=\"zodA\"><property name=\"a\">1</property><property name=\"b\"></property>"
       "<property name=\"c\">\n\t</property><property name=\"d\">\n\t\t </property></plugin>",
       "\nwindow.zodA={};\nzodA.a=1;\n"},
      {"a run of exactly a line feed and a tab is layout, not value",
       "<plugin name=\"zodA\"><property name=\"a\">'x'<!-- c -->\n\t</property></plugin>",
       "\nwindow.zodA={};\nzodA.a='x';\n"},
      {"a property value spread over lines is kept whole",
       "<plugin name=\"zodA\"><property name=\"a\">\n\t\t'x'\n\t</property></plugin>",
       "\nwindow.zodA={};\nzodA.a=\n\t\t'x'\n\t;\n"},
      {"a property does not carry over to the next plugin",
       "<plugin name=\"zodA\"><property name=\"v\">1</property></plugin><plugin name=\"zodB\"/>",
       "\nwindow.zodA={};\nzodA.v=1;\n\nwindow.zodB={};\n"},
      {"methods with an empty or missing name are skipped",
       "<plugin name=\"zodA\"><method name=\"\"/><method/><method name=\"m\"/></plugin>",
       "\nwindow.zodA={};\n" + stub("zodA", "m")},
      {"methods keep the order of the file",
       "<plugin name=\"zodA\"><method name=\"c\"/><method name=\"a\"/><method name=\"b\"/>"
       "</plugin>",
       "\nwindow.zodA={};\n" + stub("zodA", "c") + stub("zodA", "a") + stub("zodA", "b")},
      {"other elements and other letter cases are passed over",
       "<group><plugin name=\"zodA\"><Method name=\"x\"/><method name=\"y\"><note/></method>"
       "</plugin></group><Plugin name=\"zodB\"/>",
       "\nwindow.zodA={};\n" + stub("zodA", "y")},
      {"elements are recognised inside a namespace",
       "<p:plugin xmlns:p=\"urn:example\" name=\"zodA\"><p:method name=\"m\"/></p:plugin>",
       "\nwindow.zodA={};\n" + stub("zodA", "m")},
      {"a nameless first plugin adds nothing; a later one reuses the previous name",
       "<plugin><method name=\"m\"/></plugin><plugin name=\"zodA\"/>"
       "<plugin><method name=\"n\"/></plugin>",
       "\nwindow.zodA={};\n\nwindow.zodA={};\n" + stub("zodA", "n")},
      {"names that would break out of the generated line are refused",
       "<plugin name=\"zodA\"><method name=\"x');alert(1);//\"/><method name=\"ok\"/>"
       "<property name=\"p;q\">1</property></plugin><plugin name=\"a'b\"><method name=\"m\"/>"
       "</plugin>",
       "\nwindow.zodA={};\n" + stub("zodA", "ok")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The optional equals the text only if it holds a value, so a missing result fails even where
    // little text is expected.
    EXPECT_EQ(parseBody(c.body), c.expected);
  }
}

// Declarations that yield no stubs once produced a stand-in line "(null)"
// each. Two of them in a row read as the call expression (null)(null): no
// line break separates a call from its callee, so no semicolon is inserted
// there, and the call throws a TypeError that stops the whole text, leaving
// every later script object undefined. The generated text must stay a
// series of complete statements: every line is empty or ends with ";", so
// no line can be continued by the next one.
TEST(PluginParserTest, SkippedDeclarationsLeaveTheScriptWhole) {
  // The nameless plugin follows one whose name is refused, so this also shows that a refused name
  // is not kept for reuse: method n gets no stub. Only the last declaration produces text.
  const auto js = parseBody(
      "<plugin name=\"a(b\"><method name=\"m\"/></plugin>"
      "<plugin><method name=\"n\"/></plugin>"
      "<plugin name=\"(c)\"/>"
      "<plugin name=\"zodLater\"><method name=\"run\"/></plugin>");
  // Stops the test before the optional is dereferenced below.
  ASSERT_TRUE(js.has_value());
  EXPECT_EQ(*js, "\nwindow.zodLater={};\n" + stub("zodLater", "run"));
  std::istringstream lines(*js);
  // getline removes the line feed, so the last character checked is the one that ends the
  // statement.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.empty() || line.ends_with(";")) << line;
  }
}

TEST(PluginParserTest, MalformedFileKeepsCompletedPlugins) {
  const std::string complete = "<plugin name=\"zodA\"><method name=\"m\"/></plugin>";
  // In all three files the error comes before zodB's end tag: a method left open, the file ending
  // early, and an undefined entity. A plugin's text joins the result only once the plugin is
  // complete, so method n is absent even where its own element was well formed.
  const std::vector<std::string> files = {
      "<uexplugins>" + complete + "<plugin name=\"zodB\"><method name=\"n\"></plugin></uexplugins>",
      "<uexplugins>" + complete + "<plugin name=\"zodB\"><method name=\"n\"/>",
      "<uexplugins>" + complete + "<plugin name=\"zodB\"><method name=\"n\"/>&bad;</plugin>",
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(parseText(file), "\nwindow.zodA={};\n" + stub("zodA", "m"));
  }
}

TEST(PluginParserTest, MissingOrEmptyFileGivesNoStubs) {
  TempDir dir;
  PluginParser parser;
  // An absent path, a directory and an empty file all give a missing optional, unlike a file with
  // content but no usable plugins, which gives an empty string.
  EXPECT_EQ(parser.initPluginJS(dir / "absent.xml"), std::nullopt);
  EXPECT_EQ(parser.initPluginJS(dir.path()), std::nullopt);
  EXPECT_EQ(parser.initPluginJS(writeFile(dir, "")), std::nullopt);
}

TEST(PluginParserTest, EntityDeclarationsStopParsing) {
  const std::string plugin =
      "<uexplugins><plugin name=\"zodA\"><property name=\"p\">&v;</property>"
      "<method name=\"m\"/></plugin></uexplugins>";
  // Each DOCTYPE declares the entity v that the property uses: directly, through nesting, from an
  // external file, and through a parameter entity. Expanded, the nested one would hold 4 * 8 * 8 =
  // 256 copies of "lol", or 768 characters.
  const std::vector<std::string> doctypes = {
      "<!DOCTYPE uexplugins [<!ENTITY v \"1\">]>",
      "<!DOCTYPE uexplugins [<!ENTITY l \"lol\"><!ENTITY l1 \"&l;&l;&l;&l;&l;&l;&l;&l;\">"
      "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\"><!ENTITY v \"&l2;&l2;&l2;&l2;\">]>",
      "<!DOCTYPE uexplugins [<!ENTITY v SYSTEM \"file:///etc/hostname\">]>",
      "<!DOCTYPE uexplugins [<!ENTITY % e \"<!ENTITY v '1'>\"> %e;]>",
  };
  for (const auto& doctype : doctypes) {
    SCOPED_TRACE(doctype);
    // Parsing ends at the declaration, before the plugin element, so even method m, which uses no
    // entity, leaves no stub.
    EXPECT_EQ(parseText("<?xml version=\"1.0\"?>\n" + doctype + plugin), "");
  }
}

TEST(PluginParserTest, CompentJSBuildsOnePlugin) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> methods;
    std::string propertyLine;
    std::optional<std::string> expected;
  };
  // Unlike the text made from a file, this text has no empty line in front of the object. The
  // property line is passed in as a finished statement with its line feed and inserted as it is.
  // An unusable object name, such as one with a dot, rejects the whole plugin, but an unusable
  // method name is just left out.
  const std::vector<Case> cases = {
      {"no name", "", {"m"}, "", std::nullopt},
      {"a one-character property line is not a property", "zodA", {}, "\n", "window.zodA={};\n"},
      {"property line before the methods",
       "zodA",
       {"m", "n"},
       "zodA.p=1;\n",
       "window.zodA={};\nzodA.p=1;\n" + stub("zodA", "m") + stub("zodA", "n")},
      {"unusable method names are left out",
       "zodA",
       {"", "a b", "m"},
       "",
       "window.zodA={};\n" + stub("zodA", "m")},
      {"unusable object name", "zod.A", {"m"}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PluginParser::compentJS(c.name, c.methods, c.propertyLine), c.expected);
  }
}

TEST(PluginParserTest, ShippedDeclarationsCoverEveryScriptObject) {
  const char* resources = std::getenv("CORVANE_TEST_RESOURCES");
  // Constructing a path from a null pointer is undefined, so the test must stop here if the
  // variable is unset.
  ASSERT_NE(resources, nullptr);
  PluginParser parser;
  const auto js = parser.initPluginJS(std::filesystem::path(resources) / "plugin.xml");
  ASSERT_TRUE(js.has_value());

  // Compared as a whole set further down, so adding or removing an object in plugin.xml requires
  // the same change here.
  const std::set<std::string> objects = {
      "zodWindow",      "zodWidget",    "zodCorvane",      "zodXmlHttpMgr", "zodDownloaderMgr",
      "zodUploaderMgr", "zodSocketMgr", "zodJabber",       "zodFileMgr",    "zodDataBaseMgr",
      "zodZip",         "zodClipboard", "zodDevice",       "zodContact",    "zodLocation",
      "zodSensor",      "zodCamera",    "zodImagvAzazuzo", "zodVideo",      "zodAudio",
      "zodScanner",     "zodCall",      "zodSMS",          "zodEmail",      "zodControl",
      "zodLog",         "zodConsole",   "zodPay",          "zodAppCenter"};

  // Every object is created exactly once; a second declaration would wipe
  // the stubs of the first when the script runs.
  std::map<std::string, int> created;
  const std::regex creation(R"(window\.(\w+)=\{\};\n)");
  for (auto it = std::sregex_iterator(js->begin(), js->end(), creation);
       it != std::sregex_iterator(); ++it) {
    ++created[(*it)[1]];
  }
  std::map<std::string, int> methodCount;
  // The groups capture the object and method twice, first from the assignment and then from the
  // command text, so the loop can check that each stub sends its own name.
  const std::regex method(R"((\w+)\.(\w+)=function\(\)\{zod\.exec\('(\w+)\.(\w+)/')");
  for (auto it = std::sregex_iterator(js->begin(), js->end(), method); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    EXPECT_EQ(m[1], m[3]);
    EXPECT_EQ(m[2], m[4]);
    ++methodCount[m[1]];
    // Callbacks and events are properties pages assign, never stubs.
    const std::string name = m[2];
    // The capital after the prefix matters: cbOpen and onOpen match, open does not.
    EXPECT_FALSE(std::regex_match(name, std::regex("(cb|on)[A-Z].*"))) << m[1] << "." << name;
  }

  std::set<std::string> declared;
  for (const auto& [object, count] : created) {
    declared.insert(object);
    EXPECT_EQ(count, 1) << object;
  }
  EXPECT_EQ(declared, objects);
  for (const auto& object : objects) {
    // Indexing the map gives 0 for an object without stubs, so it fails the check instead of being
    // skipped.
    EXPECT_GE(methodCount[object], 1) << object;
  }

  // Samples that must appear letter for letter, commitAnimition included: pages call these names,
  // so a changed spelling in plugin.xml would break them.
  for (const auto& [object, name] :
       std::vector<std::pair<std::string, std::string>>{{"zodWindow", "open"},
                                                        {"zodWindow", "commitAnimition"},
                                                        {"zodFileMgr", "openFile"},
                                                        {"zodXmlHttpMgr", "send"},
                                                        {"zodAudio", "stopFromSoundPool"},
                                                        {"zodAppCenter", "getSessionKey"}}) {
    EXPECT_NE(js->find(stub(object, name)), std::string::npos) << object << "." << name;
  }
}

}  // namespace
}  // namespace corvane
