/*
 * Checks how a configuration dictionary becomes a WWidget record. The dictionary comes from
 * wgtParameters for a file or from AllConfigParser for inline text; the caller adds entries such
 * as widgetPath, and dictToWgt then converts the whole with a device identifier. Text values turn
 * into numbers and flags on the way, and relative resources are joined to widgetPath. The last
 * tests cover a missing file and the integer conversion on its own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>

#include "support/TempDir.h"
#include "widget/WidgetConfig.h"

namespace corvane {
namespace {

using testing::TempDir;

// Passed as the second argument of dictToWgt and expected back unchanged in the imei field.
constexpr const char* kDevice = "device-42";

// Does not look at succeeded(), so a truncated document hands on the entries read before the
// fault, which one of the rows below relies on.
ConfigDict configFromXml(const std::string& xml) {
  AllConfigParser parser;
  return parser.parseData(xml);
}

// The file supplies what the widget says of itself, and the four entries added afterwards supply
// what only the caller knows. Comparing whole records makes a field filled by mistake fail as
// well.
TEST(DictToWgt, BuildsTheWholeRecordFromAFileAndTheCallersEntries) {
  TempDir dir;
  std::ofstream(dir / "config.xml") << R"(<widget appId="1234" version="1.0" channelCode="ch">
	<name>My App</name><description>About</description>
	<author email="jane@example.com">Jane</author><license href="http://l.example"/>
	<icon src="img/icon.png"/><content src="start.html"/>
	<obfuscation>true</obfuscation><logServerIp>10.0.0.1</logServerIp>
	<updateUrl>http://u.example</updateUrl><orientation>10</orientation><preload>true</preload>
</widget>)";
  auto dict = wgtParameters((dir / "config.xml").string());
  ASSERT_TRUE(dict.has_value());
  (*dict)["widgetPath"] = "widgets/1234";
  (*dict)["wgtType"] = 2;
  (*dict)["corvaneId"] = "platform-1";
  (*dict)["widgetId"] = "server-9";

  // Fields not assigned here, such as wId, must come out with their default values.
  WWidget expected;
  expected.corvaneId = "platform-1";
  expected.widgetId = "server-9";
  expected.appId = "1234";
  expected.ver = "1.0";
  expected.channelCode = "ch";
  expected.imei = kDevice;
  expected.widgetName = "My App";
  // Joined from widgetPath and the icon's src: "widgets/1234" and "img/icon.png" with one slash
  // between.
  expected.iconPath = "widgets/1234/img/icon.png";
  expected.widgetPath = "widgets/1234";
  expected.indexUrl = "widgets/1234/start.html";
  expected.obfuscation = 1;
  expected.wgtType = 2;
  expected.logServerIp = "10.0.0.1";
  expected.updateUrl = "http://u.example";
  // The file has no showMySpace element, so this is the default and not a converted value.
  expected.showMySpace = 1;
  expected.description = "About";
  expected.author = "Jane";
  expected.email = "jane@example.com";
  expected.license = "http://l.example";
  expected.orientation = 10;
  expected.preload = 1;
  EXPECT_EQ(*dictToWgt(*dict, kDevice), expected);
}

// With widgetPath as the only entry, each field shows what dictToWgt does when its source is
// absent.
TEST(DictToWgt, MissingEntriesLeaveTheDefaults) {
  const auto widget = dictToWgt(ConfigDict{{"widgetPath", "widget"}}, kDevice);
  EXPECT_EQ(widget->wId, 0);
  // These test presence, not content: a field set to an empty string would count as true and fail.
  EXPECT_FALSE(widget->appId || widget->ver || widget->widgetName || widget->author ||
               widget->email || widget->license || widget->corvaneId || widget->widgetId);
  EXPECT_EQ(widget->imei, kDevice);
  EXPECT_EQ(widget->showMySpace, 1);
  EXPECT_EQ(widget->orientation, 1);
  EXPECT_EQ(widget->obfuscation, 0);
  EXPECT_EQ(widget->preload, 0);
  EXPECT_EQ(widget->wgtType, 0);
  // Without a content source there is no loadable start page.
  EXPECT_EQ(widget->indexUrl, "widget/(null)");
  // Unlike the start page, a missing icon leaves the field unset instead of producing a path.
  EXPECT_EQ(widget->iconPath, std::nullopt);
  EXPECT_TRUE(widget->getMySpaceStatus());
  EXPECT_FALSE(widget->getMoreWgtsStatus());
}

// Each row checks only the fields it is about, through a function that receives the finished
// record.
struct FieldCase {
  const char* label;
  std::string xml;
  std::function<void(const WWidget&)> check;
};

// The flags compare with one exact spelling and otherwise keep their default. "FALSE" therefore
// leaves showMySpace at 1, and " true" with its leading space leaves preload at 0.
TEST(DictToWgt, ConfigurationEdgeCases) {
  const FieldCase cases[] = {
      {"content '#' starts at index.html", R"(<widget><content src="#"/></widget>)",
       [](const WWidget& w) { EXPECT_EQ(w.indexUrl, "w/index.html"); }},
      {"an http address is the start page unchanged",
       R"(<widget><content src="http://h.example/p?x=1"/></widget>)",
       [](const WWidget& w) { EXPECT_EQ(w.indexUrl, "http://h.example/p?x=1"); }},
      {"only http:// is an address", R"(<widget><content src="https://h.example/p"/></widget>)",
       [](const WWidget& w) { EXPECT_EQ(w.indexUrl, "w/https://h.example/p"); }},
      {"attribute names must match exactly", R"(<WIDGET><Content SRC="a.html"/></WIDGET>)",
       [](const WWidget& w) { EXPECT_EQ(w.indexUrl, "w/(null)"); }},
      {"element names match in any case", R"(<Widget AppId="no" appId="A"><NAME>N</NAME></Widget>)",
       [](const WWidget& w) {
         EXPECT_EQ(w.appId, "A");
         EXPECT_EQ(w.widgetName, "N");
       }},
      {"showMySpace false hides the entry", "<widget><showMySpace>false</showMySpace></widget>",
       [](const WWidget& w) { EXPECT_EQ(w.showMySpace, 0); }},
      {"showMySpace compares exactly", "<widget><showMySpace>FALSE</showMySpace></widget>",
       [](const WWidget& w) { EXPECT_EQ(w.showMySpace, 1); }},
      {"obfuscation compares exactly", "<widget><obfuscation>True</obfuscation></widget>",
       [](const WWidget& w) { EXPECT_EQ(w.obfuscation, 0); }},
      {"preload compares exactly", "<widget><preload> true</preload></widget>",
       [](const WWidget& w) { EXPECT_EQ(w.preload, 0); }},
      {"orientation that is not a number", "<widget><orientation>all</orientation></widget>",
       [](const WWidget& w) { EXPECT_EQ(w.orientation, 0); }},
      {"author text and e-mail attribute", R"(<widget><author email="j@x">Jane</author></widget>)",
       [](const WWidget& w) {
         EXPECT_EQ(w.author, "Jane");
         EXPECT_EQ(w.email, "j@x");
       }},
      {"a truncated file keeps the entries before the fault",
       R"(<widget appId="T" version="3"><name>Cut</name><orientation>2</orientation><preload>tr)",
       [](const WWidget& w) {
         EXPECT_EQ(w.appId, "T");
         EXPECT_EQ(w.ver, "3");
         EXPECT_EQ(w.widgetName, "Cut");
         EXPECT_EQ(w.orientation, 2);
         // The preload text was cut off before its end tag, so no entry exists and the default
         // applies.
         EXPECT_EQ(w.preload, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ConfigDict dict = configFromXml(c.xml);
    // Set for every row because relative start pages are joined to it, as in "w/index.html".
    dict["widgetPath"] = "w";
    // The record returned by dictToWgt lives until the end of this statement, so the check may use
    // its reference but must not keep it.
    c.check(*dictToWgt(dict, kDevice));
  }
}

// Callers may store the type as a number or as text; text without leading digits gives 0.
TEST(DictToWgt, WidgetTypeFromNumberOrText) {
  for (const auto& [value, expected] : std::vector<std::pair<ConfigDict, int>>{
           {ConfigDict(3), 3}, {ConfigDict("2"), 2}, {ConfigDict("x"), 0}}) {
    EXPECT_EQ(dictToWgt(ConfigDict{{"wgtType", value}}, std::nullopt)->wgtType, expected)
        << value.dump();
  }
}

// An empty optional means no file could be read. A damaged file still gives a dictionary with what
// was read, as the missing end tag in the second half shows.
TEST(WgtParameters, AbsentWithoutAFile) {
  TempDir dir;
  EXPECT_FALSE(wgtParameters((dir / "config.xml").string()).has_value());
  EXPECT_FALSE(wgtParameters(dir.path().string()).has_value()) << "a folder is no file";
  std::ofstream(dir / "config.xml") << "<widget><name>ok</name>";
  const auto partial = wgtParameters((dir / "config.xml").string());
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ((*partial)["name"], "ok");
}

// Leading blanks and one sign are accepted, and reading stops at the first other character, so
// "4.9" gives 4. A sign must touch its digits, hence 0 for "- 5". Values outside the int range are
// clamped to its nearest end.
TEST(IntegerValueOfText, ReadsLeadingDigits) {
  const std::pair<const char*, int> cases[] = {
      {"12", 12},
      {"  -7x", -7},
      {"+3", 3},
      {"abc", 0},
      {"", 0},
      {"4.9", 4},
      {"- 5", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(integerValueOfText(text), expected) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace corvane
