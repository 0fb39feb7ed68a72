/*
 * Prepares a picture for upload by loading it, shrinking it if it is too large and encoding it as
 * JPEG bytes in memory. reencodeForUpload drives the work: uploadSize picks the drawn size and
 * uploadJpegQuality turns the setting into the encoder's quality. Pixbufs are held by owning
 * pointers, so each early return releases them.
 */
#include "plugins/uploader/UploadImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <memory>

namespace corvane {

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 960;

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// Rounds to the nearest pixel but never below 1, since a pixbuf cannot be 0 pixels high: a 2000x1
// strip scaled to 640 wide gives 0.32, which becomes 1.
int scaled(int value, int numerator, int denominator) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(value) * numerator /
                                                  static_cast<double>(denominator))));
}

}  // namespace

ImageSize uploadSize(ImageSize original) {
  const int w = original.width;
  const int h = original.height;
  if (w <= 0 || h <= 0) {
    return original;
  }
  if (w <= kMaxWidth && h < kMaxHeight) {
    return original;
  }
  if (h < kMaxHeight) {
    return {kMaxWidth, scaled(h, kMaxWidth, w)};
  }
  // From 960 high the height alone decides: 4000x3000 becomes 1280x960, and 500x960 keeps its
  // size.
  return {scaled(w, kMaxHeight, h), kMaxHeight};
}

int uploadJpegQuality(int setting) {
  switch (setting) {
    case 1:
      return 100;
    case 2:
      return 75;
    case 4:
      return 25;
    default:
      return 50;
  }
}

std::optional<std::string> reencodeForUpload(const std::string& path, int setting) {
  std::unique_ptr<GdkPixbuf, GObjectUnref> original(
      gdk_pixbuf_new_from_file(path.c_str(), nullptr));
  if (!original) {
    return std::nullopt;
  }
  const ImageSize from{gdk_pixbuf_get_width(original.get()), gdk_pixbuf_get_height(original.get())};
  const ImageSize to = uploadSize(from);
  // The unscaled case takes a second reference, because original and drawn each give one back.
  std::unique_ptr<GdkPixbuf, GObjectUnref> drawn(
      to == from
          ? GDK_PIXBUF(g_object_ref(original.get()))
          : gdk_pixbuf_scale_simple(original.get(), to.width, to.height, GDK_INTERP_BILINEAR));
  if (!drawn) {
    return std::nullopt;
  }
  if (gdk_pixbuf_get_has_alpha(drawn.get())) {
    // JPEG has no transparency: flatten onto white, as a photo would show.
    drawn.reset(gdk_pixbuf_composite_color_simple(drawn.get(), to.width, to.height,
                                                  GDK_INTERP_NEAREST, 255, 8, 0xFFFFFF, 0xFFFFFF));
    if (!drawn) {
      return std::nullopt;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  const std::string quality = std::to_string(uploadJpegQuality(setting));
  // The encoder options are pairs of strings closed by a null pointer, so the quality is passed as
  // text.
  if (!gdk_pixbuf_save_to_buffer(drawn.get(), &buffer, &size, "jpeg", nullptr, "quality",
                                 quality.c_str(), nullptr)) {
    return std::nullopt;
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace corvane
