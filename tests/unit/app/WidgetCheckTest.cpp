// What an author reads when a widget folder cannot start: one table of
// broken folders and the line each one gets.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/AuthorErrorPage.h"
#include "app/WidgetCheck.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;

// Makes the missing parent folders first. The row with "pages/x.html" relies on this: creating
// that file is what makes "pages" a folder, which its config then names as the start page.
void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

struct FolderCase {
  const char* what;
  const char* config;     // nullptr: no config.xml at all
  const char* startPage;  // a file to create in the folder, or nullptr
  const char* expected;   // a pattern for the one line; "" for none
};

TEST(WidgetCheck, EachBrokenFolderGetsALineThatSaysWhatIsWrong) {
  const FolderCase cases[] = {
      {"runnable", R"(<widget appId="1" version="1"><content src="index.html"/></widget>)",
       "index.html", ""},
      {"query and fragment after the page",
       R"(<widget appId="1"><content src="index.html?tab=2#top"/></widget>)", "index.html", ""},
      {"'#' is the usual start page", R"(<widget><content src="#"/></widget>)", "index.html", ""},
      {"a start page on a server", R"(<widget><content src="http://example.com/"/></widget>)",
       nullptr, ""},
      {"element names in any case", R"(<Widget><Content src="a.html"/></Widget>)", "a.html", ""},
      {"no config.xml", nullptr, "index.html", "^the widget folder .* has no readable config.xml$"},
      {"unclosed tag", "<widget>\n  <name>x</name\n  <content src=\"index.html\"/>\n</widget>",
       "index.html",
       R"(^config.xml is not well-formed XML: not well-formed \(invalid token\) at line 3, )"
       R"(column 3 \(.*/config.xml\)$)"},
      {"mismatched tag", "<widget>\n<name>x</names>\n</widget>", "index.html",
       "^config.xml is not well-formed XML: mismatched tag at line 2, column 10 "},
      {"empty file", "", "index.html", "^config.xml is not well-formed XML: no element found "},
      {"another root", R"(<config><content src="index.html"/></config>)", "index.html",
       "^config.xml must have <widget> as its root element, not <config> "},
      {"no content", R"(<widget appId="1"><name>x</name></widget>)", "index.html",
       R"(^config.xml names no start page: add <content src="index.html"/> inside <widget> )"},
      {"empty src", R"(<widget><content src=""/></widget>)", "index.html",
       "^config.xml names no start page"},
      {"start page missing", R"(<widget><content src="main.html"/></widget>)", "index.html",
       R"(^the start page "main.html" that config.xml names \(<content src>\) is not in /.*$)"},
      {"start page is a folder", R"(<widget><content src="pages"/></widget>)", "pages/x.html",
       R"(^the start page "pages" that config.xml names)"},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so a start page or config.xml from an earlier row cannot make a
    // broken folder look complete.
    TempDir folder;
    if (c.config != nullptr) {
      write(folder / "config.xml", c.config);
    }
    if (c.startPage != nullptr) {
      write(folder / c.startPage, "<html></html>");
    }
    const auto problems = widgetFolderProblems(folder.path());
    // An empty pattern would match any line, so rows that expect no problem are checked for an
    // empty list and skip the matching below.
    if (*c.expected == '\0') {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
      continue;
    }
    // Exactly one line is wanted even where one fault could lead to others. The ASSERT also keeps
    // problems[0] below from reading an empty vector; when it fails, the rest of the table is not
    // run.
    ASSERT_EQ(problems.size(), 1u) << c.what;
    // The search accepts a match anywhere in the line. Only patterns with both "^" and "$" fix the
    // whole line; the others leave the end open.
    EXPECT_TRUE(std::regex_search(problems[0], std::regex(c.expected)))
        << c.what << ": " << problems[0];
  }
}

TEST(WidgetCheck, TheErrorPageShowsEachProblemAsText) {
  const std::string page =
      authorErrorPage({"config.xml must have <widget> as its root", "the start page \"a&b\""});
  EXPECT_NE(page.find("<title>This widget cannot start</title>"), std::string::npos);
  EXPECT_NE(page.find("<li>config.xml must have &lt;widget&gt; as its root</li>"),
            std::string::npos);
  // The ampersand has to be escaped once, before or apart from the quotes: "a&b" in quotes becomes
  // &quot;a&amp;b&quot;. Escaping it after the quotes would turn &quot; into &amp;quot; and fail
  // here.
  EXPECT_NE(page.find("<li>the start page &quot;a&amp;b&quot;</li>"), std::string::npos);
  EXPECT_EQ(page.find("<widget>"), std::string::npos);
}

}  // namespace
}  // namespace corvane
