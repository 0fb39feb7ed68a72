// zodWindow's messages in the engine program: dialogs answered with real
// pointer and key events (the page opens each dialog when a band of it is
// clicked and prints every answer it receives), toasts read back from the
// engine's screenshots.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RealInput.h"
#include "platform/gtk/AlertLayout.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Rect;
using platform::gtk::AlertLayout;
using platform::gtk::SheetLayout;

constexpr auto kStartLimit = 60s;
constexpr auto kReactionLimit = 10s;
// The start image stays for 3 seconds after launch, over the page.
constexpr auto kSplashTime = 3500ms;
// From the page's call until the dialog has been drawn.
constexpr auto kDialogShown = 700ms;
constexpr const char* kReady = "msg-e2e: ready";
const Rect kWindow{0, 0, 320, 480};

// Bands 60 points high, from the top: what a click there opens.
enum Band {
  kConfirmBand,
  kPromptBand,
  kSheetBand,
  kAlertBand,
  kSheetWithoutTitleBand,
  kConfirmAndSheetBand,
  kTwoPagesBand,
  kConfirmAndExitBand
};

// Which edge of the page pulls: the top of a page as high as the window, or
// the bottom of one three windows high that starts scrolled to its end.
enum class Edge { Top, Bottom };

void writeWidget(const fs::path& dir, Edge edge) {
  const bool bottom = edge == Edge::Bottom;
  const std::string e = bottom ? "1" : "0";
  fs::create_directories(dir);
  std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<widget appId=\"30003004\" version=\"1.0.0\">\n"
                                       "  <name>Messages e2e</name>\n"
                                       "  <content src=\"index.html\"/>\n"
                                       "  <preference name=\"width\" value=\"320\"/>\n"
                                       "  <preference name=\"height\" value=\"480\"/>\n"
                                       "</widget>\n";
  // A popover over the lower half asks its own question as it loads.
  std::ofstream(dir / "pop.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;background:#eef'><script>"
         "window.zodOnload = function () {"
         "  zodWindow.cbConfirm = function (op, type, index) {"
         "    console.log('msg-e2e: pop confirm ' + index); };"
         "  zodWindow.confirm('Popover?', 'From the popover', 'Yes,No');"
         "  console.log('msg-e2e: pop asked'); };</script></body></html>";
  std::ofstream(dir / "index.html")
      << "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
         "<body style='margin:0;height:"
      << (bottom ? "300vh" : "100vh")
      << ";background:#fff'><script>"
         "function say(t) { console.log('msg-e2e: ' + t); }"
         "var asks = ["
         "  function () { zodWindow.confirm('Sure?', 'Really', 'OK,Cancel'); },"
         "  function () { zodWindow.prompt('Name', 'Who are you', 'your name', 'OK,Cancel'); },"
         "  function () { zodWindow.actionSheet('Share', 'Cancel', 'Mail,SMS,Copy'); },"
         "  function () { zodWindow.alert('Note', 'Hello', 'Fine'); },"
         "  function () { zodWindow.actionSheet('', 'Cancel', 'Only'); },"
         "  function () { zodWindow.confirm('Sure?', 'Really', 'OK,Cancel');"
         "    zodWindow.actionSheet('Share', 'Cancel', 'Mail,SMS,Copy'); },"
         "  function () { zodWindow.confirm('Sure?', 'Really', 'OK,Cancel');"
         "    zodWindow.openPopover('pop', '0', 'pop.html', '', '0', '300', '320', '180'); },"
         "  function () { zodWindow.confirm('Sure?', 'Really', 'OK,Cancel');"
         "    setTimeout(function () { zodCorvane.exit(); }, 300); }"
         "];"
         // A drag that pulls the page ends in a click, which opens nothing.
         "var downAt = null;"
         "window.addEventListener('pointerdown', function (e) { downAt = e.clientY; }, true);"
         "document.addEventListener('click', function (e) {"
         "  if (downAt !== null && Math.abs(e.clientY - downAt) > 10) return;"
         "  var band = Math.floor(e.clientY / 60);"
         "  say('click ' + band);"
         "  if (asks[band]) { asks[band](); }"
         "});"
         "window.zodOnload = function () {"
         "  zodWindow.cbConfirm = function (op, type, index) { say('confirm ' + index); };"
         "  zodWindow.cbPrompt = function (op, type, text) {"
         "    var o = JSON.parse(text); say('prompt ' + o.num + ' [' + o.value + ']'); };"
         "  zodWindow.cbActionSheet = function (op, type, index) { say('sheet ' + index); };"
         "  zodWindow.setBounce('1');"
         "  zodWindow.notifyBounceEvent('"
      << e << "', '1');  zodWindow.showBounceView('" << e
      << "', '', '1');"
         // The top gap is how far the document is moved down; the bottom gap
         // is the room between the end of the page and the window's bottom.
         "  var gap = function () { return "
      << (bottom ? "Math.round(innerHeight - document.body.getBoundingClientRect().bottom) + 'px'"
                 : "document.documentElement.style.transform || 'none'")
      << "; };"
         "  zodWindow.onBounceStateChange = function (edge, state) {"
         "    say('bounce ' + edge + ',' + state);"
         "    if (state !== 2) return;"
         "    setTimeout(function () {"
         "      say('loading gap ' + gap());"
         "      zodWindow.resetBounceView('"
      << e
      << "');"
         "      setTimeout(function () { say('after reset ' + gap()); }, 700);"
         "    }, 700); };"
      // The view has no size yet while the page loads behind the start
      // image: the page goes to its end once it has one.
      << (bottom ? "  var toEnd = function () {"
                   "    if (innerHeight === 0) return;"
                   "    window.removeEventListener('resize', toEnd);"
                   "    window.scrollTo(0, document.documentElement.scrollHeight);"
                   "    say('at the end ' + gap() + (scrollY > 0 ? '' : ' unscrolled')); };"
                   "  window.addEventListener('resize', toEnd); toEnd();"
                 : "")
      << "  say('ready'); };</script></body></html>";
}

int centreX(const Rect& r) {
  return static_cast<int>(r.x + r.width / 2);
}
int centreY(const Rect& r) {
  return static_cast<int>(r.y + r.height / 2);
}

class MessagesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeWidget(widget, edge);
    engine = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{CORVANE_ENGINE_BINARY, "run", widget.string(), "--home",
                                 home.string(), "--quit-after", "200"},
        std::vector<std::pair<std::string, std::string>>{{"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE},
                                                         {"CORVANE_DEV_MODE", "NO"}},
        folder.path());
    ASSERT_TRUE(engine->started() && engine->waitForOutput(kReady, kStartLimit)) << describe();
    window = RealInput::findWindow("Messages e2e", kReactionLimit);
    ASSERT_TRUE(window.has_value()) << describe();
    std::this_thread::sleep_for(kSplashTime);
  }

  std::string describe() const {
    return "--- stdout ---\n" + engine->output() + "\n--- stderr ---\n" + engine->errors();
  }

  // How many times the page printed `line`.
  int said(const std::string& line) const {
    const std::string out = engine->output();
    const std::string text = "msg-e2e: " + line + "\n";
    int count = 0;
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // Waits until the page has printed `line` `times` times in all.
  bool pageSays(const std::string& line, int times = 1) const {
    return eventually([&] { return said(line) >= times; }, kReactionLimit);
  }

  // Clicks the page's band and waits until its dialog is drawn.
  void open(Band band) {
    const int clicks = said("click " + std::to_string(band));
    ASSERT_TRUE(window->click(160, band * 60 + 30));
    ASSERT_TRUE(pageSays("click " + std::to_string(band), clicks + 1)) << describe();
    std::this_thread::sleep_for(kDialogShown);
  }

  Edge edge = Edge::Top;
  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  std::unique_ptr<BackgroundProgram> engine;
  std::optional<RealInput> window;
};

TEST_F(MessagesE2eTest, ConfirmAnswersTheButtonThatWasPressed) {
  const auto layout = AlertLayout::compute(kWindow, 2, AlertLayout::Field::None);
  open(kConfirmBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[0]), centreY(layout.buttons[0])));
  EXPECT_TRUE(pageSays("confirm 0")) << describe();

  open(kConfirmBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[1]), centreY(layout.buttons[1])));
  EXPECT_TRUE(pageSays("confirm 1")) << describe();

  // The dialog kept the clicks on its buttons away from the page.
  EXPECT_EQ(said("click 4") + said("click 5"), 0) << describe();
}

// Enter presses the focused button (the first at first), Tab moves to the
// next, Escape presses the last.
TEST_F(MessagesE2eTest, ConfirmAnswersTheKeyboard) {
  open(kConfirmBand);
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("confirm 0")) << describe();

  open(kConfirmBand);
  ASSERT_TRUE(window->key("Tab"));
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("confirm 1")) << describe();

  open(kConfirmBand);
  ASSERT_TRUE(window->key("Escape"));
  EXPECT_TRUE(pageSays("confirm 1", 2)) << describe();
}

TEST_F(MessagesE2eTest, PromptAnswersWithTheTypedText) {
  const auto layout = AlertLayout::compute(kWindow, 2, AlertLayout::Field::Text);
  open(kPromptBand);
  ASSERT_TRUE(window->type("Hello world"));
  ASSERT_TRUE(window->click(centreX(layout.buttons[0]), centreY(layout.buttons[0])));
  EXPECT_TRUE(pageSays("prompt 0 [Hello world]")) << describe();

  // An empty field answers the text "null".
  open(kPromptBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[1]), centreY(layout.buttons[1])));
  EXPECT_TRUE(pageSays("prompt 1 [null]")) << describe();

  // Enter in the field answers with the first button; a click into the
  // field after leaving it puts the keys back there.
  open(kPromptBand);
  ASSERT_TRUE(window->key("Tab"));
  ASSERT_TRUE(window->click(centreX(layout.field), centreY(layout.field)));
  ASSERT_TRUE(window->type("it's"));
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("prompt 0 [it's]")) << describe();
}

TEST_F(MessagesE2eTest, ActionSheetAnswersTheEntryOrCancel) {
  const auto layout = SheetLayout::compute(kWindow, 3, SheetLayout::Title::Shown);
  open(kSheetBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[1]), centreY(layout.buttons[1])));
  EXPECT_TRUE(pageSays("sheet 1")) << describe();

  open(kSheetBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[3]), centreY(layout.buttons[3])));
  EXPECT_TRUE(pageSays("sheet 3")) << describe();

  open(kSheetBand);
  ASSERT_TRUE(window->key("Escape"));
  EXPECT_TRUE(pageSays("sheet 3", 2)) << describe();

  const auto untitled = SheetLayout::compute(kWindow, 1, SheetLayout::Title::None);
  open(kSheetWithoutTitleBand);
  ASSERT_TRUE(window->click(centreX(untitled.buttons[0]), centreY(untitled.buttons[0])));
  EXPECT_TRUE(pageSays("sheet 0")) << describe();
}

// The alert's button only closes it: the page hears nothing, and its next
// click reaches it again.
TEST_F(MessagesE2eTest, AnAlertClosesWithoutAnswer) {
  const auto layout = AlertLayout::compute(kWindow, 1, AlertLayout::Field::None);
  open(kAlertBand);
  ASSERT_TRUE(window->click(centreX(layout.buttons[0]), centreY(layout.buttons[0])));
  std::this_thread::sleep_for(500ms);
  open(kConfirmBand);
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("confirm 0")) << describe();
  EXPECT_EQ(said("confirm 1") + said("sheet 0") + said("prompt 0 []"), 0) << describe();
}

// A page's confirmation and its action sheet asked in one go: the sheet
// comes up once the confirmation is answered, and both answers arrive.
TEST_F(MessagesE2eTest, AConfirmAndAnActionSheetOfOnePageBothAnswer) {
  const auto sheet = SheetLayout::compute(kWindow, 3, SheetLayout::Title::Shown);
  open(kConfirmAndSheetBand);
  ASSERT_TRUE(window->key("Escape"));
  EXPECT_TRUE(pageSays("confirm 1")) << describe();
  std::this_thread::sleep_for(kDialogShown);
  ASSERT_TRUE(window->click(centreX(sheet.buttons[2]), centreY(sheet.buttons[2])));
  EXPECT_TRUE(pageSays("sheet 2")) << describe();
}

// The main page and a popover each ask a question; whichever comes up
// first, Enter answers it, and then the other.
TEST_F(MessagesE2eTest, QuestionsOfTwoPagesBothAnswer) {
  open(kTwoPagesBand);
  ASSERT_TRUE(pageSays("pop asked")) << describe();
  std::this_thread::sleep_for(kDialogShown);
  ASSERT_TRUE(window->key("Return"));
  std::this_thread::sleep_for(kDialogShown);
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("confirm 0")) << describe();
  EXPECT_TRUE(pageSays("pop confirm 0")) << describe();
}

// The engine's question to quit, asked while the page's confirmation is
// open, waits for it: the page gets its answer, then "退出" ends the engine.
TEST_F(MessagesE2eTest, TheExitQuestionWaitsForTheOpenConfirmation) {
  open(kConfirmAndExitBand);
  std::this_thread::sleep_for(kDialogShown);
  ASSERT_TRUE(window->key("Tab"));
  ASSERT_TRUE(window->key("Return"));
  EXPECT_TRUE(pageSays("confirm 1")) << describe();
  std::this_thread::sleep_for(kDialogShown);
  ASSERT_TRUE(window->key("Return"));
  EXPECT_EQ(engine->waitForExit(kReactionLimit), 0) << describe();
}

// Pulling the page down past its top by 65 points reports (0,0) on the way,
// (0,1) past the threshold and (0,2) when let go; the page then holds a
// 60-point gap open until it calls resetBounceView.
TEST_F(MessagesE2eTest, TheWheelPullsThePageToRefresh) {
  ASSERT_TRUE(window->wheel(160, 400, RealInput::Wheel::Up, 8));
  EXPECT_TRUE(pageSays("bounce 0,0")) << describe();
  EXPECT_TRUE(pageSays("bounce 0,1")) << describe();
  EXPECT_TRUE(pageSays("bounce 0,2")) << describe();
  EXPECT_TRUE(pageSays("loading gap translateY(60px)")) << describe();
  EXPECT_TRUE(pageSays("after reset none")) << describe();
}

TEST_F(MessagesE2eTest, ADragPullsThePageToRefresh) {
  ASSERT_TRUE(window->drag(160, 320, {{160, 340}, {160, 380}, {160, 420}, {160, 470}}));
  EXPECT_TRUE(pageSays("bounce 0,0")) << describe();
  EXPECT_TRUE(pageSays("bounce 0,1")) << describe();
  EXPECT_TRUE(pageSays("bounce 0,2")) << describe();
  EXPECT_TRUE(pageSays("loading gap translateY(60px)")) << describe();
  EXPECT_TRUE(pageSays("after reset none")) << describe();

  // A short pull under the threshold springs back without loading.
  ASSERT_TRUE(window->drag(160, 320, {{160, 340}, {160, 360}}));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(said("bounce 0,2"), 1) << describe();
}

class BottomPullE2eTest : public MessagesE2eTest {
 protected:
  BottomPullE2eTest() { edge = Edge::Bottom; }
  void SetUp() override {
    MessagesE2eTest::SetUp();
    ASSERT_TRUE(pageSays("at the end 0px")) << describe();
  }
};

// Pushing the page up past its end reports (1,0) on the way, (1,1) past the
// threshold and (1,2) when let go; the page then holds a 60-point gap open
// below its end until it calls resetBounceView.
TEST_F(BottomPullE2eTest, TheWheelPullsThePageToLoadMore) {
  ASSERT_TRUE(window->wheel(160, 400, RealInput::Wheel::Down, 8));
  EXPECT_TRUE(pageSays("bounce 1,0")) << describe();
  EXPECT_TRUE(pageSays("bounce 1,1")) << describe();
  EXPECT_TRUE(pageSays("bounce 1,2")) << describe();
  EXPECT_TRUE(pageSays("loading gap 60px")) << describe();
  EXPECT_TRUE(pageSays("after reset 0px")) << describe();
}

TEST_F(BottomPullE2eTest, ADragPullsThePageToLoadMore) {
  ASSERT_TRUE(window->drag(160, 320, {{160, 300}, {160, 260}, {160, 220}, {160, 170}}));
  EXPECT_TRUE(pageSays("bounce 1,0")) << describe();
  EXPECT_TRUE(pageSays("bounce 1,1")) << describe();
  EXPECT_TRUE(pageSays("bounce 1,2")) << describe();
  EXPECT_TRUE(pageSays("loading gap 60px")) << describe();
  EXPECT_TRUE(pageSays("after reset 0px")) << describe();

  // A short pull under the threshold springs back without loading.
  ASSERT_TRUE(window->drag(160, 320, {{160, 300}, {160, 280}}));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(said("bounce 1,2"), 1) << describe();
}

// One colour of a screenshot, red, green and blue.
struct Rgb {
  int r, g, b;
  bool isWhite() const { return r > 240 && g > 240 && b > 240; }
  bool isRed() const { return r > 240 && g < 20 && b < 20; }
  // The toast's black at 0.6 over the white page.
  bool isToast() const { return r < 130 && g < 130 && b < 130 && r > 80; }
};

class ToastE2eTest : public ::testing::Test {
 protected:
  bool screenshotOfToast(const std::string& place) {
    return screenshotOf("toast-" + place, "zodWindow.toast('0', '" + place + "', 'Toast', '0');");
  }

  // Runs a white page that runs `script` when it loads, and reads the
  // picture the engine takes of its window.
  bool screenshotOf(const std::string& name, const std::string& script) {
    fs::create_directories(widget);
    std::ofstream(widget / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                            "<widget appId=\"30003005\" version=\"1.0.0\">\n"
                                            "  <name>Toast e2e</name>\n"
                                            "  <content src=\"index.html\"/>\n"
                                            "  <preference name=\"width\" value=\"320\"/>\n"
                                            "  <preference name=\"height\" value=\"480\"/>\n"
                                            "</widget>\n";
    std::ofstream(widget / "index.html")
        << "<!DOCTYPE html><html><body style='margin:0;height:100vh;background:#fff'><script>"
           "window.zodOnload = function () { "
        << script << " };</script></body></html>";
    const fs::path shot = folder / (name + ".png");
    BackgroundProgram engine(
        {CORVANE_ENGINE_BINARY, "run", widget.string(), "--home", home.string(), "--quit-after",
         "8", "--screenshot", shot.string()},
        {{"CORVANE_BUNDLE", CORVANE_ENGINE_BUNDLE}, {"CORVANE_DEV_MODE", "NO"}}, folder.path());
    if (!engine.started() || engine.waitForExit(60s) != 0) {
      return false;
    }
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_filename(shot.c_str(), &error);
    if (texture == nullptr) {
      g_clear_error(&error);
      return false;
    }
    width = gdk_texture_get_width(texture);
    height = gdk_texture_get_height(texture);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    return true;
  }

  // Memory order blue, green, red, alpha; the window is opaque.
  Rgb at(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[i + 2], pixels[i + 1], pixels[i]};
  }

  testing::TempDir folder;
  fs::path widget = folder / "widget";
  fs::path home = folder / "home";
  int width = 0;
  int height = 0;
  std::vector<guint8> pixels;
};

// The toast box is 120 x 80 points; away from its rounded corners it shows
// the page darkened, and around it the white page.
TEST_F(ToastE2eTest, PlaceNineSitsInTheBottomRightCorner) {
  ASSERT_TRUE(screenshotOfToast("9"));
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 480);
  EXPECT_TRUE(at(310, 470).isToast());
  EXPECT_TRUE(at(210, 410).isToast());
  EXPECT_TRUE(at(190, 470).isWhite()) << "left of the toast";
  EXPECT_TRUE(at(310, 390).isWhite()) << "above the toast";
  EXPECT_TRUE(at(160, 240).isWhite()) << "the middle of the page";
}

// Places outside 1 to 9 mean the centre.
TEST_F(ToastE2eTest, PlaceTwelveSitsInTheCentre) {
  ASSERT_TRUE(screenshotOfToast("12"));
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 480);
  EXPECT_TRUE(at(110, 215).isToast());
  EXPECT_TRUE(at(210, 275).isToast());
  EXPECT_TRUE(at(95, 245).isWhite()) << "left of the toast";
  EXPECT_TRUE(at(225, 245).isWhite()) << "right of the toast";
  EXPECT_TRUE(at(160, 195).isWhite()) << "above the toast";
  EXPECT_TRUE(at(160, 295).isWhite()) << "below the toast";
  EXPECT_TRUE(at(310, 470).isWhite()) << "the bottom-right corner";
}

// The notice lies red over the top 20 points while its 5 seconds last, and
// its sound (silent on a machine without audio) fails nothing.
TEST_F(ToastE2eTest, TheStatusBarNoticeIsARedStripAtTheTop) {
  ASSERT_TRUE(screenshotOf("notice",
                           "zodWindow.statusBarNotification('', 'Hello');"
                           "zodWindow.statusBarNotification('', 'Queued');"));
  ASSERT_EQ(width, 320);
  EXPECT_TRUE(at(5, 10).isRed());
  EXPECT_TRUE(at(315, 2).isRed());
  EXPECT_TRUE(at(5, 25).isWhite()) << "below the strip";
}

}  // namespace
}  // namespace corvane::e2e
