/*
 * Checks that PixbufThumbnails loads and scales pictures without holding up the GLib main loop.
 * load takes a path, the side of a square and a callback, which gets the scaled picture, or null
 * if the file holds none. Loads that were cancelled, or whose loader is gone, must not call back
 * at all.
 */
#include "platform/gtk/PixbufThumbnails.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "support/GlibLoop.h"
#include "support/TempDir.h"

namespace corvane::platform::gtk {
namespace {

using corvane::testing::runGlibFor;
using corvane::testing::runGlibUntil;
using namespace std::chrono_literals;

// A plain red PNG of the given size, as the bytes of its file.
std::string redPng(int width, int height) {
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  // The colour is packed as red, green, blue and alpha; the picture has no alpha channel, so the
  // last byte has no effect.
  gdk_pixbuf_fill(picture, 0xff0000ff);
  gchar* bytes = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture, &bytes, &size, "png", nullptr, nullptr));
  // Copied by length, since PNG data contains zero bytes that would cut a C string short.
  std::string png(bytes, size);
  g_free(bytes);
  g_object_unref(picture);
  return png;
}

// A separate flag, because a load that brings no picture leaves both sizes at 0, just like one
// that has not arrived.
struct Outcome {
  bool arrived = false;
  int width = 0;
  int height = 0;
};

// The callback holds a reference, so the outcome must live until the load has arrived or been
// called off.
std::function<void(GdkPixbuf*)> into(Outcome& outcome) {
  return [&outcome](GdkPixbuf* picture) {
    outcome.arrived = true;
    if (picture != nullptr) {
      outcome.width = gdk_pixbuf_get_width(picture);
      outcome.height = gdk_pixbuf_get_height(picture);
    }
  };
}

TEST(PixbufThumbnailsTest, AFileSlowToReadArrivesLaterWhileTheMainLoopRuns) {
  testing::TempDir folder;
  // A pipe has nothing to read until the test writes into it: the loader
  // waits for it without holding up the main loop.
  const std::string late = (folder / "late.png").string();
  ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
  PixbufThumbnails thumbnails;
  Outcome outcome;
  thumbnails.load(late, 100, into(outcome));
  int ticks = 0;
  const guint timer = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  runGlibFor(300ms);
  EXPECT_GT(ticks, 3);
  EXPECT_FALSE(outcome.arrived);

  const std::string png = redPng(400, 200);
  // Opening a pipe for writing blocks until a reader has it open, so this happens on a thread of
  // its own while the main loop goes on.
  std::thread writer([&] {
    const int fd = ::open(late.c_str(), O_WRONLY);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
      ::close(fd);
    }
  });
  const bool arrived = runGlibUntil([&] { return outcome.arrived; });
  // Joined before the result is asserted: a failed ASSERT returns, and destroying a thread that is
  // still joinable ends the program.
  writer.join();
  g_source_remove(timer);
  ASSERT_TRUE(arrived);
  // Scaled to fit the square, keeping its proportions.
  EXPECT_EQ(outcome.width, 100);
  // 400 × 200 shrinks by a factor of 4 to fit into 100.
  EXPECT_EQ(outcome.height, 50);
}

TEST(PixbufThumbnailsTest, WhatIsNoPictureArrivesEmptyAndCalledOffLoadsNeverArrive) {
  testing::TempDir folder;
  std::ofstream(folder / "notes.png") << "not a picture";
  std::ofstream(folder / "red.png", std::ios::binary) << redPng(30, 60);
  PixbufThumbnails thumbnails;
  Outcome notes;
  thumbnails.load((folder / "notes.png").string(), 100, into(notes));
  ASSERT_TRUE(runGlibUntil([&] { return notes.arrived; }));
  EXPECT_EQ(notes.width, 0);

  Outcome dropped;
  thumbnails.load((folder / "red.png").string(), 100, into(dropped));
  thumbnails.cancel();
  Outcome kept;
  thumbnails.load((folder / "red.png").string(), 100, into(kept));
  ASSERT_TRUE(runGlibUntil([&] { return kept.arrived; }));
  EXPECT_EQ(kept.height, 100) << "a tall picture fits by its height";
  // Small pictures are enlarged: 30 × 60 grows by 100 / 60 to 50 × 100.
  EXPECT_EQ(kept.width, 50);
  {
    PixbufThumbnails gone;
    // The loader is destroyed at the end of this block, right after the load was asked for.
    gone.load((folder / "red.png").string(), 100, into(dropped));
  }
  runGlibFor(300ms);
  EXPECT_FALSE(dropped.arrived);
}

}  // namespace
}  // namespace corvane::platform::gtk
