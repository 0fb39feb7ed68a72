/*
 * Checks the GTK platform against the real desktop: the device identifier and its secret, the
 * network state, settings on disk, the clipboard, and how web views are drawn in the native
 * window. The persistence tests close one object and read the file back through another. The
 * clipboard and window tests wait with runUntil, because answers and drawing may come only while
 * the main loop runs. Drawing is judged from screenshots: saveScreenshot writes a PNG, and pixelAt
 * and pngSize load that file again.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "E2eSupport.h"
#include "platform/gtk/DeviceIdentifier.h"
#include "support/TempDir.h"

namespace corvane::e2e {
namespace {

using platform::Rect;

// Both inputs must count: changing either the secret or the application id changes the result,
// while the same pair repeats it.
TEST(GtkPlatformDevice, IdentifierIsPerApplicationDigestOfTheHomesSecret) {
  const std::string a = platform::gtk::deviceIdentifierFor("secret-1", "org.example.one");
  EXPECT_EQ(a.size(), 64u);
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](char c) { return std::isxdigit(c); }));
  EXPECT_EQ(a, platform::gtk::deviceIdentifierFor("secret-1", "org.example.one"));
  EXPECT_NE(a, platform::gtk::deviceIdentifierFor("secret-1", "org.example.two"));
  EXPECT_NE(a, platform::gtk::deviceIdentifierFor("secret-2", "org.example.one"));

  const platform::DeviceProfile& profile = gtkPlatform().deviceProfile();
  EXPECT_FALSE(profile.identifierSecret.empty());
  EXPECT_EQ(profile.deviceIdentifier,
            platform::gtk::deviceIdentifierFor(profile.identifierSecret, "org.corvane.e2e"));
  // Nothing of the machine's own id goes into it.
  std::ifstream machine("/etc/machine-id");
  std::string machineId;
  // Where the file is missing or empty nothing is read, and the comparison is left out rather than
  // failed.
  if (machine >> machineId) {
    EXPECT_NE(profile.deviceIdentifier,
              platform::gtk::deviceIdentifierFor(machineId, "org.corvane.e2e"));
  }
}

// Each home makes its own secret once and keeps it: the same home gives
// the same secret after reopening, another home a different one.
TEST(GtkPlatformDevice, TheSecretIsKeptPerHome) {
  testing::TempDir folder;
  std::string first;
  {
    // This store is gone before the next one opens the same file, so the second secret can only
    // match if it was kept on disk.
    platform::JsonSettingsStore settings(folder / "one" / "settings.json");
    first = platform::gtk::identifierSecret(settings);
    EXPECT_GE(first.size(), 32u);
  }
  platform::JsonSettingsStore reopened(folder / "one" / "settings.json");
  EXPECT_EQ(platform::gtk::identifierSecret(reopened), first);
  platform::JsonSettingsStore other(folder / "two" / "settings.json");
  EXPECT_NE(platform::gtk::identifierSecret(other), first);
}

// Reads the kernel's own routing tables, IPv4 first and then IPv6. A table that cannot be opened
// yields no lines and counts as having no default route.
bool hasDefaultRoute() {
  std::ifstream v4("/proc/net/route");
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refs, use, metric, mask;
    fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask;
    if (destination == "00000000" && mask == "00000000" && iface != "lo") {
      return true;
    }
  }
  // Unlike the IPv4 table this one has no header, so its first line is already a route.
  std::ifstream v6("/proc/net/ipv6_route");
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
    fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >>
        flags >> iface;
    // The prefix length is hexadecimal too, and length 00 matches any address, so the destination
    // need not be compared. The kernel can list such an entry on lo that leads nowhere, hence the
    // exclusion.
    if (prefix == "00" && iface != "lo") {
      return true;
    }
  }
  return false;
}

// The expected value is taken from the machine at run time, so the test holds both online and
// offline.
TEST(GtkPlatformNetwork, ConnectedExactlyWhenADefaultRouteExists) {
  EXPECT_EQ(gtkPlatform().reachability().isConnected(), hasDefaultRoute());
}

TEST(GtkPlatformSettings, ValuesSurviveReopening) {
  testing::TempDir folder;
  {
    platform::gtk::GtkPlatformOptions options;
    options.settingsFile = folder / "Library" / "settings.json";
    options.applicationId = "org.corvane.e2e";
    std::filesystem::create_directories(folder / "Library");
    // Written through the platform but read back through a separate store once the platform is
    // destroyed, so the value has to be in the file by then.
    platform::gtk::GtkPlatform first(options);
    first.settings().set("deviceToken", "t1");
  }
  platform::JsonSettingsStore reopened(folder / "Library" / "settings.json");
  EXPECT_EQ(reopened.get("deviceToken"), "t1");
}

TEST(GtkPlatformClipboard, TextSetIsReadBack) {
  platform::Clipboard* clipboard = gtkPlatform().clipboard();
  ASSERT_NE(clipboard, nullptr);
  for (const std::string text : {"plain", "多字节 text\nwith a line"}) {
    clipboard->setText(text);
    std::optional<std::string> read;
    // Kept apart from the value, because an absent text is also an answer; only the flag tells
    // that the callback has run.
    bool answered = false;
    clipboard->readText([&](std::optional<std::string> value) {
      read = std::move(value);
      answered = true;
    });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_EQ(read, text);
  }
}

// Channels in the order the tests name them, not the order of the downloaded buffer.
struct Pixel {
  guint8 r, g, b, a;
};

// Absent when the picture cannot be loaded or the point lies beyond its right or bottom edge. Only
// these upper bounds are checked, so x and y must not be negative.
std::optional<Pixel> pixelAt(const std::string& png, int x, int y) {
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), &error);
  if (!texture) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  std::optional<Pixel> result;
  if (x < width && y < height) {
    // Four bytes a pixel and rows without padding, matching the stride of width * 4 below. A 320 x
    // 480 picture takes 614400 bytes, and point (10, 10) starts at byte (10 * 320 + 10) * 4 =
    // 12840.
    std::vector<guint8> data(static_cast<size_t>(width) * height * 4);
    gdk_texture_download(texture, data.data(), width * 4);
    // Downloaded as native-endian ARGB32: B, G, R, A in memory here.
    const guint8* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    result = Pixel{p[2], p[1], p[0], p[3]};
  }
  g_object_unref(texture);
  return result;
}

// Gives {0, 0} for a picture that cannot be loaded, which no expected size equals.
std::pair<int, int> pngSize(const std::string& png) {
  GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), nullptr);
  if (!texture) {
    return {0, 0};
  }
  std::pair<int, int> size{gdk_texture_get_width(texture), gdk_texture_get_height(texture)};
  g_object_unref(texture);
  return size;
}

// The match is exact and leaves alpha out; an absent pixel matches no colour.
bool isColour(const std::optional<Pixel>& pixel, guint8 r, guint8 g, guint8 b) {
  return pixel && pixel->r == r && pixel->g == g && pixel->b == b;
}

// The steps build on one another: each starts from the frames, visibility and stacking order the
// previous one left.
TEST(GtkPlatformWindow, PlacedViewsAreDrawnAtTheirFramesAndClippedToTheScreen) {
  testing::TempDir folder;
  const std::string shot = (folder / "shot.png").string();
  auto& window = gtkPlatform().nativeWindow();
  EXPECT_EQ(window.bounds(), (Rect{0, 0, 320, 480}));

  RecordedView red;
  RecordedView blue;
  ASSERT_TRUE(red.loadAndWait("<body style='margin:0;background:#ff0000'></body>",
                              "file:///corvane-e2e/red.html"));
  ASSERT_TRUE(blue.loadAndWait("<body style='margin:0;background:#0000ff'></body>",
                               "file:///corvane-e2e/blue.html"));
  window.addWebView(*red.view, Rect{0, 0, 320, 480});
  // Half of this one lies beyond the right edge, as during a transition.
  window.addWebView(*blue.view, Rect{160, 100, 320, 100});
  window.present();

  // Takes a new picture on each call. If saving fails, the older file is not looked at, so a stale
  // picture cannot pass.
  auto shows = [&](int x, int y, guint8 r, guint8 g, guint8 b) {
    return window.saveScreenshot(shot) && isColour(pixelAt(shot, x, y), r, g, b);
  };
  ASSERT_TRUE(runUntil([&] { return shows(10, 10, 255, 0, 0) && shows(300, 150, 0, 0, 255); }));
  // Blue starts at x = 160, so (150, 150) just left of it stays red, and the part of blue reaching
  // to x = 480 must not widen the picture.
  EXPECT_EQ(pngSize(shot), (std::pair<int, int>{320, 480}));
  EXPECT_TRUE(isColour(pixelAt(shot, 150, 150), 255, 0, 0));

  window.setHidden(*blue.view, true);
  ASSERT_TRUE(runUntil([&] { return shows(300, 150, 255, 0, 0); }));
  window.setHidden(*blue.view, false);
  // The new frame spans x 0 to 100 and y 300 to 400, with (50, 350) in its middle; the old place
  // must show red again.
  window.setFrame(*blue.view, Rect{0, 300, 100, 100});
  ASSERT_TRUE(runUntil([&] { return shows(50, 350, 0, 0, 255) && shows(300, 150, 255, 0, 0); }));

  // Placing the red view again brings it on top.
  window.addWebView(*red.view, Rect{0, 0, 320, 480});
  ASSERT_TRUE(runUntil([&] { return shows(50, 350, 255, 0, 0); }));
  // Blue was only covered, not removed, so it shows again at the same place.
  window.removeWebView(*red.view);
  ASSERT_TRUE(runUntil([&] { return shows(50, 350, 0, 0, 255); }));

  // A destroyed view leaves the window by itself, and the empty window
  // still gives a picture of the whole screen.
  blue.view.reset();
  ASSERT_TRUE(runUntil([&] { return shows(50, 350, 0, 0, 0); }));
  // A fully transparent pixel also reads as 0, 0, 0, so only alpha tells an empty window from a
  // black one.
  EXPECT_EQ(pixelAt(shot, 50, 350)->a, 0);
  EXPECT_EQ(pngSize(shot), (std::pair<int, int>{320, 480}));
}

}  // namespace
}  // namespace corvane::e2e
