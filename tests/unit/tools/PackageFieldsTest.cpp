// From a widget's config.xml to the files of its Debian package: which
// fields each element gives, which widgets are refused and why, and that
// no text of the author's can break out of its field.
#include <gtest/gtest.h>

#include <regex>

#include "tools/package/PackageFields.h"
#include "widget/AllConfigParser.h"

namespace corvane::package {
namespace {

// Goes through the real parser instead of filling a ConfigDict by hand, so the cases also depend
// on how entities, line breaks and the spelling "appid" are read.
ConfigDict configOf(const std::string& xml) {
  return AllConfigParser().parseData(xml);
}

// A config.xml with every field a package needs; `widgetAttributes` and
// `inner` replace the parts a case varies.
std::string widgetXml(const std::string& widgetAttributes, const std::string& inner) {
  // Nothing is escaped here: both arguments must already be valid XML, with entities where the
  // text holds markup characters.
  return "<widget " + widgetAttributes + ">" + inner + "</widget>";
}

// Has no <description>, which the tests of the generated description text rely on. The name gives
// the package name "corvane-sample" seen in the expected values.
const char* const kUsualInner =
    "<name>Corvane Sample</name><author email=\"dev@corvane.example\">Corvane</author>"
    "<icon src=\"icon.png\"/><content src=\"index.html\"/>";

// The request holds package name, version and maintainer in that order; {} leaves all three to
// config.xml. The desktop id and the URL scheme are separate fields because they can differ:
// "com.example.Notes" keeps its capital in the first and loses it in the second.
struct FieldsCase {
  const char* what;
  std::string xml;
  PackageRequest request;
  const char* package;
  const char* version;
  const char* desktopId;
  const char* urlScheme;
  const char* maintainer;
};

TEST(PackageFields, ConfigFieldsAndRequestsGiveThePackagesIdentity) {
  const FieldsCase cases[] = {
      {"the sample widget",
       widgetXml(R"(appId="10001001" version="1.0.0")", kUsualInner),
       {},
       "corvane-sample",
       "1.0.0",
       "org.corvane.widget.w10001001",
       "org.corvane.widget.w10001001",
       "Corvane <dev@corvane.example>"},
      {"a reverse-DNS app id is the desktop id as it is",
       widgetXml(R"(appId="com.example.Notes" version="2.1")", kUsualInner),
       {},
       "corvane-sample",
       "2.1",
       "com.example.Notes",
       "com.example.notes",
       "Corvane <dev@corvane.example>"},
      {"other app ids are made into one",
       widgetXml(R"(appid="my-app.2" version="3")", kUsualInner),
       {},
       "corvane-sample",
       "3",
       "org.corvane.widget.wmy_app_2",
       "org.corvane.widget.wmy-app-2",
       "Corvane <dev@corvane.example>"},
      {"blanks and '_' of the name become '-'",
       widgetXml(R"(appId="7" version="1")",
                 "<name>  Todo_List  2 </name><author email=\"a@b.org\">Ann Lee</author>"
                 "<icon src=\"i.png\"/>"),
       {},
       "todo-list-2",
       "1",
       "org.corvane.widget.w7",
       "org.corvane.widget.w7",
       "Ann Lee <a@b.org>"},
      {"the command line wins over config.xml",
       widgetXml(R"(appId="7" version="1")", kUsualInner),
       {"notes", "2.0~beta1", "Pat Kim <pat@example.org>"},
       "notes",
       "2.0~beta1",
       "org.corvane.widget.w7",
       "org.corvane.widget.w7",
       "Pat Kim <pat@example.org>"},
      {"a name the package name cannot use, replaced by --name",
       widgetXml(R"(appId="7" version="1")",
                 "<name>记事本</name><author email=\"a@b.org\">A</author><icon src=\"i.png\"/>"),
       {"notebook", std::nullopt, std::nullopt},
       "notebook",
       "1",
       "org.corvane.widget.w7",
       "org.corvane.widget.w7",
       "A <a@b.org>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto made = packageFieldsOf(configOf(c.xml), c.request);
    // The streamed message is evaluated only on failure, when a refusal is what the variant holds;
    // on success the same std::get would throw. A failure ends the whole test, so later cases do
    // not run.
    ASSERT_TRUE(std::holds_alternative<PackageFields>(made))
        << std::get<PackageRefusal>(made).message;
    const auto& fields = std::get<PackageFields>(made);
    EXPECT_EQ(fields.package, c.package);
    EXPECT_EQ(fields.version, c.version);
    EXPECT_EQ(fields.desktopId, c.desktopId);
    EXPECT_EQ(fields.urlScheme, c.urlScheme);
    EXPECT_EQ(fields.maintainer, c.maintainer);
  }
}

// The message is a regular expression, so quoted dots need a backslash to stand for themselves. As
// ".*" does not cross a line break, a pattern such as "gives ... .*--name" asks for the reason and
// the hint on one line.
struct RefusalCase {
  const char* what;
  std::string xml;
  PackageRequest request;
  const char* message;  // a pattern the refusal must match
};

TEST(PackageFields, AWidgetThatCannotMakeAPackageIsRefusedWithTheReason) {
  // Some widgets lack more than one thing, so the expected reason also fixes the order of the
  // checks: "<name>X</name>" has neither author nor icon, yet the name is what gets reported. "x"
  // fails because a Debian package name needs at least two characters. In "1.0-2" the part after
  // the dash would be read as a Debian revision, so the dash is refused.
  const RefusalCase cases[] = {
      {"no app id", widgetXml(R"(version="1")", kUsualInner), {}, "gives no app id"},
      {"an app id that leaves its folder",
       widgetXml(R"(appId="../x" version="1")", kUsualInner),
       {},
       "app id \"\\.\\./x\" cannot name a folder"},
      {"a name that makes no package name",
       widgetXml(R"(appId="1" version="1")",
                 "<name>记事本</name><author email=\"a@b.org\">A</author><icon src=\"i.png\"/>"),
       {},
       "name \"记事本\" made the package name \"记事本\".*--name"},
      {"a name of one letter",
       widgetXml(R"(appId="1" version="1")", "<name>X</name>"),
       {},
       "made the package name \"x\", which is not a valid"},
      {"no name at all",
       widgetXml(R"(appId="1" version="1")", "<icon src=\"i.png\"/>"),
       {},
       "has no <name>"},
      {"a bad --name",
       widgetXml(R"(appId="1" version="1")", kUsualInner),
       {"Notes App", std::nullopt, std::nullopt},
       "\"Notes App\" is not a valid Debian package"},
      {"no version", widgetXml(R"(appId="1")", kUsualInner), {}, "gives no version"},
      {"a version with a revision",
       widgetXml(R"(appId="1" version="1.0-2")", kUsualInner),
       {},
       "version \"1.0-2\" cannot be a package version.*--version"},
      {"a version that starts with a letter",
       widgetXml(R"(appId="1" version="v1")", kUsualInner),
       {},
       "must start with a digit"},
      {"no author's address",
       widgetXml(R"(appId="1" version="1")", "<name>n1</name><author>A</author><icon src=\"i\"/>"),
       {},
       "no author with a mail address.*--maintainer"},
      {"a maintainer without an address",
       widgetXml(R"(appId="1" version="1")", kUsualInner),
       {std::nullopt, std::nullopt, "Pat"},
       "maintainer \"Pat\" is not of the form"},
      {"no icon",
       widgetXml(R"(appId="1" version="1")", "<name>n1</name><author email=\"a@b\">A</author>"),
       {},
       "names no icon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto made = packageFieldsOf(configOf(c.xml), c.request);
    ASSERT_TRUE(std::holds_alternative<PackageRefusal>(made));
    // Searches for the pattern anywhere in the message, so text around the expected part may
    // change freely.
    EXPECT_TRUE(std::regex_search(std::get<PackageRefusal>(made).message, std::regex(c.message)))
        << std::get<PackageRefusal>(made).message;
  }
}

// Gives the file tests their fields, with the architecture filled in by hand, as neither
// config.xml nor the request names one. ASSERT cannot be used in a function that returns a value;
// after a failed EXPECT, std::get throws and that ends the test.
PackageFields fieldsOf(const std::string& xml, const PackageRequest& request = {}) {
  auto made = packageFieldsOf(configOf(xml), request);
  EXPECT_TRUE(std::holds_alternative<PackageFields>(made));
  auto fields = std::get<PackageFields>(made);
  fields.architecture = "amd64";
  return fields;
}

// Every field of a control file starts a line with "Name: "; a
// continuation line starts with a space.
std::vector<std::string> fieldNamesOf(const std::string& control) {
  std::vector<std::string> names;
  std::istringstream lines(control);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      // Without a colon, find gives npos and the whole line is kept, so a stray line of the
      // author's text shows up among the names too.
      names.push_back(line.substr(0, line.find(':')));
    }
  }
  return names;
}

TEST(PackageFiles, TheControlFileKeepsTheAuthorsTextInsideItsFields) {
  // The author's text tries twice to start a line with "Package:", once in the author's name and
  // once in the description. A line break in the name becomes a blank. In the description, lines
  // of one paragraph are joined with single blanks and the empty line between paragraphs becomes "
  // .", because a truly empty line would end the control file's paragraph. The first sentence,
  // without its full stop, serves as the synopsis.
  const auto fields = fieldsOf(widgetXml(
      R"(appId="1" version="1.2")",
      "<name>Notes</name><author email=\"a@b.org\">Ann\nPackage: evil</author><icon src=\"i\"/>"
      "<description>Keeps notes. Fast.\nPackage: evil\n\nSecond paragraph\n  "
      "wrapped.</description>"));
  const std::string control = controlFile(fields, "libc6 (>= 2.34), libgtk-4-1", 4321);
  EXPECT_EQ(control,
            "Package: notes\n"
            "Version: 1.2\n"
            "Architecture: amd64\n"
            "Maintainer: Ann Package: evil <a@b.org>\n"
            "Installed-Size: 4321\n"
            "Depends: libc6 (>= 2.34), libgtk-4-1\n"
            "Section: web\n"
            "Priority: optional\n"
            "Description: Keeps notes\n"
            " Keeps notes. Fast. Package: evil\n"
            " .\n"
            " Second paragraph wrapped.\n");
  const std::vector<std::string> expected = {"Package",    "Version",        "Architecture",
                                             "Maintainer", "Installed-Size", "Depends",
                                             "Section",    "Priority",       "Description"};
  // "Package" may appear once only; a line that broke out of its field would add another.
  EXPECT_EQ(fieldNamesOf(control), expected);
}

TEST(PackageFiles, AWidgetWithoutDescriptionStillGetsBothDescriptionParts) {
  const auto fields = fieldsOf(widgetXml(R"(appId="1" version="1")", kUsualInner));
  const std::string control = controlFile(fields, "", 1);
  // The pattern spans the line break, so the long text has to follow the synopsis directly and
  // start with the blank that marks a continuation.
  EXPECT_NE(control.find("Description: Corvane Sample\n Corvane Sample is a web application"),
            std::string::npos)
      << control;
  EXPECT_EQ(control.find("Depends:"), std::string::npos);
  // Nor does a description of one sentence repeat the synopsis.
  const auto oneSentence =
      fieldsOf(widgetXml(R"(appId="1" version="1")",
                         std::string(kUsualInner) + "<description>Plays chess.</description>"));
  EXPECT_NE(controlFile(oneSentence, "", 1)
                .find("Description: Plays chess\n Corvane Sample is a web application that runs "
                      "in its own window.\n"),
            std::string::npos)
      << controlFile(oneSentence, "", 1);
  // The menu shows no comment that only repeats the name.
  EXPECT_EQ(desktopEntry(fields).find("Comment="), std::string::npos);
}

TEST(PackageFiles, TheDesktopEntryEscapesItsValuesAndOpensTheAppsScheme) {
  // The first escape level belongs to C++: the description really holds one backslash and one tab
  // character.
  const auto fields = fieldsOf(
      widgetXml(R"(appId="com.example.Notes" version="1")",
                "<name>Notes \\ Lists</name><author email=\"a@b.org\">A</author><icon src=\"i\"/>"
                "<description>Back\\slash and\ttab. More.</description>"),
      {"notes", std::nullopt, std::nullopt});
  // A single backslash is doubled, as desktop files use it for escapes, while the tab turns into a
  // plain blank. The comment is the description's first sentence without its full stop. "%u" is
  // where the desktop puts the opened link, which reaches the app through the MimeType line; that
  // line has the scheme in lower case, while Icon keeps the id's capital.
  EXPECT_EQ(desktopEntry(fields),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Notes \\\\ Lists\n"
            "Comment=Back\\\\slash and tab\n"
            "Exec=notes %u\n"
            "Icon=com.example.Notes\n"
            "Terminal=false\n"
            "Categories=Utility;\n"
            "MimeType=x-scheme-handler/com.example.notes;\n"
            "StartupNotify=true\n");
}

TEST(PackageFiles, MetainfoEscapesMarkupAndNamesTheLaunchableAndRelease) {
  // The parser decodes the entities, so the fields hold a bare "<b>" and "&". They have to be
  // escaped again on the way out, which a plain copy of the field would miss.
  const auto fields = fieldsOf(
      widgetXml(
          R"(appId="5" version="2.0")",
          "<name>Tom &amp; Jerry &lt;3</name><author email=\"a@b.org\">O'Neil \"Dev\"</author>"
          "<icon src=\"i\"/><description>Chase &lt;b&gt;cats&lt;/b&gt;.\n\nAnd "
          "mice.</description>"),
      {"tom-and-jerry", std::nullopt, std::nullopt});
  // The release date is an argument, so the expected text does not depend on the day of the run.
  const std::string xml = metainfo(fields, "2026-01-02");
  for (const char* part : {
           "<id>org.corvane.widget.w5</id>",
           "<name>Tom &amp; Jerry &lt;3</name>",
           "<summary>Chase &lt;b&gt;cats&lt;/b&gt;</summary>",
           "<p>Chase &lt;b&gt;cats&lt;/b&gt;.</p>\n    <p>And mice.</p>",
           "<launchable type=\"desktop-id\">org.corvane.widget.w5.desktop</launchable>",
           "<developer_name>O&apos;Neil &quot;Dev&quot;</developer_name>",
           "<binary>tom-and-jerry</binary>",
           "<release version=\"2.0\" date=\"2026-01-02\"/>",
       }) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  }
}

TEST(PackageFiles, TheManualPageKeepsTheAuthorsTextOutOfRoffRequests) {
  // In roff a line that starts with "." or "'" is a request, and ".so" would pull another file
  // into the page. The second and third paragraphs start with just these characters.
  const auto fields = fieldsOf(
      widgetXml(R"(appId="9" version="1")",
                "<name>Notes</name><author email=\"a@b.org\">A</author><icon src=\"i\"/>"
                "<description>Fast notes.\n\n.so /etc/passwd\n\n'br and C:\\path</description>"));
  const std::string page = manualPage(fields);
  EXPECT_NE(page.find(".SH NAME\nnotes \\- Fast notes\n"), std::string::npos) << page;
  // "\&" prints nothing, but it takes the first place in the line, so the dot after it is ordinary
  // text.
  EXPECT_NE(page.find("\n\\&.so /etc/passwd\n"), std::string::npos) << page;
  // "\e" prints a backslash: "C:\path" is written as "C:\epath", since "\p" would be read as an
  // escape.
  EXPECT_NE(page.find("\n\\&'br and C:\\epath\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("\n.so"), std::string::npos) << page;
}

TEST(PackageFiles, TheLauncherRunsTheInstalledEngineInTheUsersOwnHome) {
  // The quote in the app id would end a single-quoted shell word early if it were copied as it
  // stands.
  auto fields = fieldsOf(widgetXml(R"(appId="it's" version="1")", kUsualInner));
  const std::string script = launcherScript(fields);
  EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
  // The data folder is in double quotes so that the shell expands it when the user starts the app;
  // the app id is in single quotes so that nothing in it is expanded. A quote inside closes the
  // word, adds an escaped quote and opens it again: it's becomes 'it'\''s'. "$@" hands on the
  // arguments without splitting them at blanks.
  EXPECT_NE(script.find("exec '/usr/lib/corvane-sample/bin/corvane-engine' run --home "
                        "\"${XDG_DATA_HOME:-$HOME/.local/share}\"/'it'\\''s' \"$@\"\n"),
            std::string::npos)
      << script;
  // The scheme has a dash where the id has its quote, so it needs no quoting as a case pattern.
  EXPECT_NE(script.find("  org.corvane.widget.wit-s:*)\n"), std::string::npos) << script;
}

}  // namespace
}  // namespace corvane::package
