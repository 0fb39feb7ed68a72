/*
 * Checks the strips at a window's top and bottom and the popovers lying over it, all driven by
 * zodWindow calls made from a page. Both kinds of view are created and given their page first and
 * join the window later: a strip waits for showSlibing, a popover for its own page load. The tests
 * therefore play page loads by hand, and the order of calls and loads decides what is attached at
 * each point. Frames, superviews and the script lines each view received are then read back.
 */
#include <algorithm>
#include <fstream>

#include "unit/plugins/window/WindowFixture.h"

namespace corvane::testing {
namespace {

class StripsAndPopoversTest : public WindowFixture {
 protected:
  // Taking the lines also clears them, so each call reports only the shows since the last look and
  // discards other lines.
  std::vector<std::string> shows(VAzazuzoView& view) {
    std::vector<std::string> lines;
    for (const std::string& line : taken(view)) {
      if (line.starts_with("window.zodOnshow")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

TEST_F(StripsAndPopoversTest, AStripsHeightIsKeptWithinTheWindow) {
  const double height = rootWindow().frame().height;
  // The table expects a height of 40 to fit unchanged, so the window has to be clearly taller than
  // that.
  ASSERT_GT(height, 100);
  struct Case {
    std::string argument;
    double height;
    bool fitsContent;
  };
  // The height is held between 0 and the window's height: "100000" becomes the full height and
  // "-5" becomes 0. An empty argument gives a height of 1 and marks the strip to be fitted to its
  // content later.
  for (const Case& c : std::vector<Case>{
           {"40", 40, false}, {"", 1, true}, {"100000", height, false}, {"-5", 0, false}}) {
    SCOPED_TRACE(c.argument);
    call(rootView(), "openSlibing", {"2", "0", "strip.html", "", "", c.argument});
    VAzazuzoView* strip = rootWindow().meBottomSlibingBrwView.get();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frame().height, c.height);
    // A bottom strip keeps its lower edge on the window's; in a window 460 high, a strip of 40
    // would start at 420.
    EXPECT_EQ(strip->frame().y, height - c.height);
    EXPECT_EQ((strip->mFlag & kViewFlagFitContentHeight) != 0, c.fitsContent);
    EXPECT_EQ(strip->superview(), nullptr) << "a strip waits for showSlibing";
    EXPECT_EQ(web(*strip).requestedUrls().back(), "file:///app/strip.html");
  }
  // Without the height argument nothing is made.
  call(rootView(), "openSlibing", {"1", "0", "strip.html"});
  EXPECT_FALSE(rootWindow().meTopSlibingBrwView);
}

TEST_F(StripsAndPopoversTest, AStripWithoutHeightGrowsToItsContent) {
  call(rootView(), "openSlibing", {"1", "1", "", "<p>top</p>", "", ""});
  VAzazuzoView& strip = *rootWindow().meTopSlibingBrwView;
  web(strip).scriptResult = [](const std::string& script) -> std::optional<std::string> {
    return script == "document.documentElement.scrollHeight" ? std::optional<std::string>("72")
                                                             : std::nullopt;
  };
  web(strip).playPageLoad("file:///app/index.html");
  EXPECT_EQ(strip.frame().height, 72);
  EXPECT_EQ(strip.frame().y, 0);
}

TEST_F(StripsAndPopoversTest, BothStripsAppearTogetherOnceBothHaveLoaded) {
  call(rootView(), "openSlibing", {"1", "1", "", "<p>top</p>", "", "30"});
  call(rootView(), "openSlibing", {"2", "1", "", "<p>bottom</p>", "", "30"});
  VAzazuzoView& top = *rootWindow().meTopSlibingBrwView;
  VAzazuzoView& bottom = *rootWindow().meBottomSlibingBrwView;
  web(bottom).playPageLoad("file:///app/index.html");
  taken(rootView());

  // Only the bottom strip has loaded, and asking for it alone still shows neither.
  call(rootView(), "showSlibing", {"2"});
  EXPECT_EQ(bottom.superview(), nullptr) << "the top strip has not loaded yet";
  EXPECT_TRUE(shows(rootView()).empty());

  web(top).playPageLoad("file:///app/index.html");
  // The request names the bottom strip, yet both appear, and the page is told of the top one
  // first.
  call(rootView(), "showSlibing", {"2"});
  EXPECT_EQ(top.superview(), &rootWindow());
  EXPECT_EQ(bottom.superview(), &rootWindow());
  EXPECT_EQ(shows(rootView()),
            (std::vector<std::string>{"window.zodOnshow(1)", "window.zodOnshow(2)"}));
  // Shown already: nothing more.
  call(rootView(), "showSlibing", {"2"});
  EXPECT_TRUE(shows(rootView()).empty());

  // The closed strip's view is not thrown away but returned to the reuse pool, which grows by
  // exactly one.
  const size_t pooled = widgets().reusePoolSize();
  call(rootView(), "closeSlibing", {"1"});
  EXPECT_FALSE(rootWindow().meTopSlibingBrwView);
  EXPECT_EQ(widgets().reusePoolSize(), pooled + 1);
}

TEST_F(StripsAndPopoversTest, PopoversLieAtTheirRectangle) {
  const platform::Rect screen = ctrler->meBrwMainFrm()->frame();
  // A rectangle with zero width makes no popover at all.
  call(rootView(), "openPopover", {"none", "1", "", "<p>x</p>", "0", "0", "0", "10"});
  EXPECT_EQ(rootWindow().popBrwViewForKey("none"), nullptr);

  // Without any rectangle the popover covers the whole main frame.
  call(rootView(), "openPopover", {"full", "1", "", "<p>x</p>"});
  VAzazuzoView* full = rootWindow().popBrwViewForKey("full");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->frame(), (platform::Rect{0, 0, screen.width, screen.height}));
  EXPECT_EQ(full->superview(), nullptr) << "a popover shows once its page has loaded";
  web(*full).playPageLoad("file:///app/index.html");
  EXPECT_EQ(full->superview(), &rootWindow());

  call(rootView(), "openPopover", {"p", "0", "p.html", "", "10", "20", "100", "50", "18"});
  VAzazuzoView* p = rootWindow().popBrwViewForKey("p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->frame(), (platform::Rect{10, 20, 100, 50}));
  EXPECT_EQ(p->mPageInfoDict.at("pFontSize"), 18);
  // The same name again reloads it where it is.
  call(rootView(), "openPopover", {"p", "0", "q.html", "", "0", "0", "10", "10"});
  EXPECT_EQ(rootWindow().popBrwViewForKey("p"), p);
  EXPECT_EQ(p->frame(), (platform::Rect{10, 20, 100, 50}));
  EXPECT_EQ(web(*p).requestedUrls(),
            (std::vector<std::string>{"file:///app/p.html", "file:///app/q.html"}));

  // Empty arguments keep the current values, so x 10, y 20 and height 50 stay and only the width
  // goes from 100 to 150.
  call(rootView(), "setPopoverFrame", {"p", "", "", "150", ""});
  EXPECT_EQ(p->frame(), (platform::Rect{10, 20, 150, 50}));

  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  // The call comes from another window's page and names the window that owns the popover.
  call(*a.meBrwView, "evaluatePopoverScript", {"root", "p", "hello()"});
  EXPECT_EQ(web(*p).evaluated().back(), "hello()");

  call(rootView(), "closePopover", {"p"});
  EXPECT_EQ(rootWindow().popBrwViewForKey("p"), nullptr);
}

TEST_F(StripsAndPopoversTest, AFilePageIsReadOnlyFromTheApplicationsFolders) {
  // The page names the file, so it reaches only what the page may read.
  const auto home = folder / "home";
  const base::AppContainer folders = base::AppContainer::forEngine(
      home, folder / "Corvane.app", folder / "Corvane.app" / "widget");
  services.container = &folders;
  std::ofstream(home / "Documents" / "page.html") << "<p>mine</p>";
  std::ofstream(folder / "outside.html") << "<p>secret</p>";
  // Moves the page into Documents, because relative names in openPopover are resolved against the
  // address of the calling page.
  web(rootView()).playPageLoad("file://" + (home / "Documents" / "index.html").string());

  call(rootView(), "openPopover", {"in", "2", "page.html", "<p>more</p>", "0", "0", "10", "10"});
  ASSERT_NE(rootWindow().popBrwViewForKey("in"), nullptr);
  // The text argument is appended to the file's content, and the file's own address becomes the
  // base of the page.
  EXPECT_EQ(
      web(*rootWindow().popBrwViewForKey("in")).loadedHtml(),
      (std::vector<std::pair<std::string, std::string>>{
          {"<p>mine</p><p>more</p>", "file://" + (home / "Documents" / "page.html").string()}}));

  // From home/Documents, two steps up lead to the file written above, so it does exist and the
  // empty result comes from the folder check. The popover is still created, but gets no HTML.
  call(rootView(), "openPopover",
       {"out", "2", "../../outside.html", "<p>more</p>", "0", "0", "10", "10"});
  ASSERT_NE(rootWindow().popBrwViewForKey("out"), nullptr);
  EXPECT_TRUE(web(*rootWindow().popBrwViewForKey("out")).loadedHtml().empty());
  services.container = nullptr;
}

TEST_F(StripsAndPopoversTest, APopoverCannotOpenAPopover) {
  call(rootView(), "openPopover", {"p", "1", "", "<p>x</p>", "0", "0", "10", "10"});
  VAzazuzoView* p = rootWindow().popBrwViewForKey("p");
  ASSERT_NE(p, nullptr);
  // The same call that worked from the window's page is made from inside the popover and must
  // create nothing.
  call(*p, "openPopover", {"inner", "1", "", "<p>y</p>", "0", "0", "10", "10"});
  EXPECT_EQ(rootWindow().popBrwViewForKey("inner"), nullptr);
}

}  // namespace
// The popovers of all a widget's windows count together against the limit.
TEST_F(StripsAndPopoversTest, AWidgetHasAtMostTheLimitOfPopovers) {
  const size_t limit = EUExWindow::kMaxPopovers;
  VAzazuzoWindow& a = openAndLoad(rootView(), "a");
  for (size_t i = 0; i < limit; ++i) {
    // Even numbers open in the root window and odd ones in the other, so neither window reaches
    // the limit alone.
    VAzazuzoView& from = i % 2 == 0 ? rootView() : *a.meBrwView;
    call(from, "openPopover", {"p" + std::to_string(i), "1", "", "<p>x</p>"});
  }
  ASSERT_EQ(rootContainer().popoverCount(), limit);
  taken(*a.meBrwView);
  // Two calls over the limit are refused, but the page gets a single warning, as the line count
  // below shows.
  call(*a.meBrwView, "openPopover", {"over", "1", "", "<p>x</p>"});
  call(*a.meBrwView, "openPopover", {"over2", "1", "", "<p>x</p>"});
  EXPECT_EQ(a.popBrwViewForKey("over"), nullptr);
  EXPECT_EQ(rootContainer().popoverCount(), limit);
  const auto lines = taken(*a.meBrwView);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      lines[0].starts_with("console.warn('corvane: zodWindow.openPopover: a widget has at most " +
                           std::to_string(limit) + " popovers"))
      << lines[0];
  // A popover of the same name loads again; a closed one makes room.
  call(*a.meBrwView, "openPopover", {"p1", "1", "", "<p>y</p>"});
  EXPECT_TRUE(taken(*a.meBrwView).empty());
  // "p0" belongs to the root window, so closing it there makes room for a popover in the other
  // window.
  call(rootView(), "closePopover", {"p0"});
  call(*a.meBrwView, "openPopover", {"over", "1", "", "<p>x</p>"});
  EXPECT_NE(a.popBrwViewForKey("over"), nullptr);
}

}  // namespace corvane::testing
