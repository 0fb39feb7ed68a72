/*
 * Converts between RGBA frames in memory and picture files by way of GdkPixbuf. Writing flattens
 * the frame onto black and saves a JPEG; reading turns the picture upright and returns tightly
 * packed RGBA. Both report failure through their result and put the reason in `why`, which they
 * leave alone on success.
 */
#include "platform/gtk/PixbufStillImages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane::platform::gtk {
namespace {

// The phone's scale starts at a picture that is small but still readable;
// libjpeg's lowest settings are not, so 0.0 maps to 10.
constexpr int kLowestQuality = 10;

}  // namespace

// Maps 0.0 to 1.0 linearly onto 10 to 100, clamping first: 0.5 gives 10 + 45 = 55, and 1.7 gives
// 100.
int PixbufStillImages::jpegQuality(double quality) {
  const double clamped = std::clamp(quality, 0.0, 1.0);
  return kLowestQuality + static_cast<int>(std::lround(clamped * (100 - kLowestQuality)));
}

bool PixbufStillImages::writeJpeg(const MediaFrame& rgba, double quality, const std::string& path,
                                  std::string& why) {
  const size_t stride = static_cast<size_t>(rgba.width) * 4;
  // The size checks come first, so a negative width never reaches the byte comparison. A 640 × 480
  // frame needs at least 2560 × 480 = 1228800 bytes.
  if (rgba.width <= 0 || rgba.height <= 0 ||
      rgba.bytes.size() < stride * static_cast<size_t>(rgba.height)) {
    why = "the picture is empty";
    return false;
  }
  // The pixbuf borrows the frame's bytes without copying them, so it must be released before the
  // frame goes.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.bytes.data(), GDK_COLORSPACE_RGB, TRUE, 8, rgba.width,
                               rgba.height, static_cast<int>(stride), nullptr, nullptr);
  // JPEG has no alpha channel.
  GdkPixbuf* opaque = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, rgba.width, rgba.height);
  if (pixbuf == nullptr || opaque == nullptr) {
    why = "out of memory";
    g_clear_object(&pixbuf);
    g_clear_object(&opaque);
    return false;
  }
  // A new pixbuf's memory is not cleared, so it needs a base to blend onto; half-transparent white
  // comes out mid-grey.
  gdk_pixbuf_fill(opaque, 0x000000ff);
  gdk_pixbuf_composite(pixbuf, opaque, 0, 0, rgba.width, rgba.height, 0, 0, 1, 1,
                       GDK_INTERP_NEAREST, 255);
  const std::string level = std::to_string(jpegQuality(quality));
  GError* error = nullptr;
  const bool saved =
      gdk_pixbuf_save(opaque, path.c_str(), "jpeg", &error, "quality", level.c_str(), nullptr);
  if (!saved) {
    why = error != nullptr ? error->message : "the JPEG was not written";
  }
  g_clear_error(&error);
  g_object_unref(pixbuf);
  g_object_unref(opaque);
  return saved;
}

std::optional<MediaFrame> PixbufStillImages::read(const std::string& path, std::string& why) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (loaded == nullptr) {
    why = error != nullptr ? error->message : "not a picture";
    g_clear_error(&error);
    return std::nullopt;
  }
  // Upright, as the camera's orientation tag says.
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(loaded);
  g_object_unref(loaded);
  // Pictures without alpha become fully opaque, so each pixel has four bytes from here on.
  GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(upright, FALSE, 0, 0, 0);
  g_object_unref(upright);
  if (withAlpha == nullptr) {
    why = "out of memory";
    return std::nullopt;
  }
  MediaFrame frame;
  frame.width = gdk_pixbuf_get_width(withAlpha);
  frame.height = gdk_pixbuf_get_height(withAlpha);
  const int rowstride = gdk_pixbuf_get_rowstride(withAlpha);
  const guint8* pixels = gdk_pixbuf_read_pixels(withAlpha);
  const size_t row = static_cast<size_t>(frame.width) * 4;
  frame.bytes.resize(row * static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    // Copied row by row because the pixbuf may pad its rows, while the frame's rows follow each
    // other without gaps.
    std::memcpy(frame.bytes.data() + row * static_cast<size_t>(y),
                pixels + static_cast<size_t>(rowstride) * static_cast<size_t>(y), row);
  }
  g_object_unref(withAlpha);
  return frame;
}

std::string PixbufStillImages::picturesFolder() const {
  // GLib owns this string and returns null when no pictures folder is configured; callers then get
  // an empty string.
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  return folder != nullptr ? folder : std::string();
}

}  // namespace corvane::platform::gtk
