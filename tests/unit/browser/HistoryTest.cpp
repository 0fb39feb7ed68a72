/*
 * Checks the page history first as a bare list with a cursor, then as a window of an encrypted
 * widget fills and replays it. The list test adds entries, moves the cursor and reads neighbours
 * by their distance from the current one. The widget test feeds navigations to a scripted web
 * view, checks which of them become entries, and follows the reload that moving back or forward
 * causes.
 */
#include "browser/VAzazuzoHistory.h"
#include "unit/browser/BrowserFixture.h"

namespace corvane::testing {
namespace {

// Step 0 is the current entry, negative steps are older and positive ones newer. A step outside
// the list gives nullopt, so the comparison fails instead of reading an empty entry.
std::optional<std::string> urlAt(const VAzazuzoHistory& history, int step) {
  auto entry = history.hisEntryByStep(step);
  return entry ? std::optional<std::string>(entry->mUrl) : std::nullopt;
}

TEST(VAzazuzoHistoryTest, GoingSomewhereNewDropsTheForwardEntries) {
  VAzazuzoHistory history;
  EXPECT_TRUE(history.canGoBack());  // an empty history says yes
  // Moving back in an empty list must leave the index at -1, which stands for no current entry.
  history.goBack();
  EXPECT_EQ(history.curIndex(), -1);
  EXPECT_FALSE(history.hisEntryByStep(0));

  for (const char* url : {"a", "b", "c", "d"}) {
    history.addHisEntry({url, false});
  }
  // Two moves back from d, the last of four entries, stop at b, so step 1 finds c.
  history.goBack();
  history.goBack();
  EXPECT_EQ(urlAt(history, 0), "b");
  EXPECT_EQ(urlAt(history, 1), "c");
  EXPECT_TRUE(history.canGoForward());
  // Adding from b first discards c and d, which leaves a, b, e and a count of 3 instead of 5.
  history.addHisEntry({"e", false});
  EXPECT_EQ(history.count(), 3u);
  EXPECT_EQ(urlAt(history, -1), "b");
  EXPECT_EQ(urlAt(history, 0), "e");
  EXPECT_FALSE(history.hisEntryByStep(1));
  EXPECT_FALSE(history.hisEntryByStep(2));
  EXPECT_FALSE(history.canGoForward());
  // From index 2, two moves reach 0 and the third must stay there, because -1 is kept for an empty
  // list.
  history.goBack();
  history.goBack();
  history.goBack();
  EXPECT_EQ(history.curIndex(), 0);
  EXPECT_FALSE(history.canGoBack());
  EXPECT_FALSE(history.hisEntryByStep(-1));
  history.clean();
  EXPECT_EQ(history.count(), 0u);
  EXPECT_EQ(history.curIndex(), -1);
}

class ProtectedHistoryTest : public BrowserFixture {};

// A widget with encrypted pages: the start page is decrypted, every new
// main-document address becomes an entry, and going back decrypts again.
TEST_F(ProtectedHistoryTest, ProtectedWidgetsKeepTheirOwnHistory) {
  // Echoing the path into the HTML lets the test see exactly which address was handed to the
  // decryption.
  services.decryptWithPath = [](const std::string& path) -> std::optional<std::string> {
    return "<p>" + path + "</p>";
  };
  start();
  auto widget = std::make_shared<WWidget>();
  widget->appId = "888";
  widget->obfuscation = 1;
  widget->indexUrl = "/secret/index.html";
  auto& container = widgets().addWindowContainer(
      "888", std::make_unique<VAzazuzoWindowContainer>(ctrler->viewHost(), widgets().bounds(),
                                                       ctrler.get(), widget));
  VAzazuzoWindow& root = *container.meRootBrwWnd;
  VAzazuzoView& page = *root.meBrwView;
  page.loadWidgetWithQuery(std::nullopt);
  const std::string start = "file:///secret/index.html";
  ASSERT_EQ(web(page).loadedHtml().size(), 1u);
  EXPECT_EQ(web(page).loadedHtml()[0],
            (std::pair<std::string, std::string>{"<p>" + start + "</p>", start}));
  ASSERT_TRUE(root.curHisEntry());
  EXPECT_TRUE(root.curHisEntry()->mIsObf);

  // The decrypted page's own load of its address is not a new entry.
  using platform::NavigationType;
  // The last argument is the main document's address; the frame load below differs from it and is
  // therefore ignored.
  web(page).requestNavigation(start, NavigationType::Other, start);
  EXPECT_FALSE(root.canGoForward());
  EXPECT_EQ(root.curHisEntry()->mUrl, start);
  web(page).requestNavigation("file:///secret/two.html", NavigationType::LinkClicked,
                              "file:///secret/two.html");
  EXPECT_EQ(root.curHisEntry()->mUrl, "file:///secret/two.html");
  EXPECT_FALSE(root.curHisEntry()->mIsObf);
  // A frame inside the page is not part of the history.
  web(page).requestNavigation("file:///secret/frame.html", NavigationType::Other,
                              "file:///secret/two.html");
  EXPECT_EQ(root.curHisEntry()->mUrl, "file:///secret/two.html");

  // The start entry is marked encrypted, so going back loads decrypted HTML a second time, while
  // the unmarked second page is requested by its address.
  root.goBack();
  EXPECT_EQ(web(page).loadedHtml().size(), 2u);
  EXPECT_EQ(root.curHisEntry()->mUrl, start);
  root.goForward();
  EXPECT_EQ(web(page).requestedUrls().back(), "file:///secret/two.html");

  // Windows of ordinary widgets have no history at all.
  EXPECT_FALSE(rootWindow().canGoBack());
  EXPECT_FALSE(rootWindow().curHisEntry());
}

}  // namespace
}  // namespace corvane::testing
