// A widget that cannot start says why on the terminal, and a development
// run shows it in the window; once the folder is mended, a change brings
// the start page back instead of reloading the error page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/StartProblems.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using corvane::testing::PluginHarness;
using corvane::testing::TempDir;

class StartProblemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder / "config.xml")
        << R"(<widget appId="1" version="1"><content src="main.html"/></widget>)";
  }

  TempDir folder;
  PluginHarness harness;
  std::ostringstream terminal;
  const std::string startUrl = "file:///bundle/widget/main.html";
};

TEST_F(StartProblemsTest, ADevelopmentRunShowsTheProblemsAndReturnsOnceMended) {
  StartProblems problems(folder.path(), StartProblems::Window::ShowsProblems, terminal);
  problems.checkFolder();
  problems.startPageFailed(startUrl, "No such file or directory");
  problems.startPageShown(*harness.view);
  EXPECT_NE(terminal.str().find("corvane: the start page \"main.html\" that config.xml names"),
            std::string::npos)
      << terminal.str();
  ASSERT_EQ(harness.web().loadedHtml().size(), 1u);
  const std::string& page = harness.web().loadedHtml()[0].first;
  EXPECT_NE(page.find("the start page &quot;main.html&quot;"), std::string::npos);
  EXPECT_NE(page.find("could not be loaded: " + startUrl), std::string::npos);

  // Still broken after a change: the page says what is wrong now.
  std::ofstream(folder / "config.xml") << "<widget>";
  problems.filesChanged(*harness.view);
  ASSERT_EQ(harness.web().loadedHtml().size(), 2u);
  EXPECT_NE(harness.web().loadedHtml()[1].first.find("not well-formed"), std::string::npos);

  std::ofstream(folder / "config.xml")
      << R"(<widget appId="1" version="1"><content src="main.html"/></widget>)";
  std::ofstream(folder / "main.html") << "<html></html>";
  const size_t requested = harness.web().requestedUrls().size();
  problems.filesChanged(*harness.view);
  EXPECT_TRUE(problems.problems().empty());
  ASSERT_EQ(harness.web().requestedUrls().size(), requested + 1);
  EXPECT_EQ(harness.web().requestedUrls().back(), startUrl);
  EXPECT_EQ(harness.web().loadedHtml().size(), 2u);

  // From now on a change is a plain reload of the page in front.
  problems.filesChanged(*harness.view);
  EXPECT_EQ(harness.web().requestedUrls().size(), requested + 2);
  EXPECT_EQ(harness.web().loadedHtml().size(), 2u);
}

TEST_F(StartProblemsTest, OutsideDevelopmentTheWindowIsLeftAlone) {
  StartProblems problems(folder.path(), StartProblems::Window::Untouched, terminal);
  problems.checkFolder();
  problems.startPageShown(*harness.view);
  EXPECT_EQ(problems.problems().size(), 1u);
  EXPECT_TRUE(harness.web().loadedHtml().empty());
  EXPECT_NE(terminal.str().find("is not in"), std::string::npos);
}

TEST_F(StartProblemsTest, FailuresAfterTheStartPageAreNotStartProblems) {
  std::ofstream(folder / "main.html") << "<html></html>";
  StartProblems problems(folder.path(), StartProblems::Window::ShowsProblems, terminal);
  problems.checkFolder();
  problems.startPageShown(*harness.view);
  problems.startPageFailed("file:///bundle/widget/other.html", "gone");
  EXPECT_TRUE(problems.problems().empty());
  EXPECT_TRUE(harness.web().loadedHtml().empty());
  EXPECT_EQ(terminal.str(), "");
}

}  // namespace
}  // namespace corvane
