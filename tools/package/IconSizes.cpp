/*
 * Loads a widget's icon with gdk-pixbuf and writes scaled square PNG copies of it. load hands its
 * single pixbuf reference to an IconImage, which gives it up on destruction; themeSizes then
 * proposes sizes, and writeSquarePng renders one of them per call from the unchanged original.
 */
#include "tools/package/IconSizes.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace corvane::package {

namespace {

GdkPixbuf* pixbufOf(void* pointer) {
  return static_cast<GdkPixbuf*>(pointer);
}

// Takes over the error and frees it, so the caller must not use its pointer afterwards.
std::string messageOf(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

std::optional<IconImage> IconImage::load(const std::filesystem::path& file, std::string& problem) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    problem = "the icon " + file.string() + " that config.xml names (<icon src>) is missing";
    return std::nullopt;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &error);
  if (pixbuf == nullptr) {
    problem = "the icon " + file.string() + " is not an image (" + messageOf(error) + ")";
    return std::nullopt;
  }
  return IconImage(pixbuf);
}

// The source is left with null so that the pixbuf is released once; a moved-from image can only be
// destroyed.
IconImage::IconImage(IconImage&& other) noexcept : pixbuf_(other.pixbuf_) {
  other.pixbuf_ = nullptr;
}

IconImage::~IconImage() {
  if (pixbuf_ != nullptr) {
    g_object_unref(pixbufOf(pixbuf_));
  }
}

int IconImage::width() const {
  return gdk_pixbuf_get_width(pixbufOf(pixbuf_));
}
int IconImage::height() const {
  return gdk_pixbuf_get_height(pixbufOf(pixbuf_));
}

// A 300 by 200 icon gets the sizes up to 256; a 20 by 20 one still gets those up to 64, enlarged.
std::vector<int> IconImage::themeSizes() const {
  const int largest = std::max({width(), height(), 64});
  std::vector<int> sizes;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    if (size <= largest) {
      sizes.push_back(size);
    }
  }
  return sizes;
}

bool IconImage::writeSquarePng(int size, const std::filesystem::path& file,
                               std::string& problem) const {
  // The longer side fills the square: 200 by 100 at size 64 gives scale 0.32, a 64 by 32 picture
  // and y = 16. The minimum of 1 keeps a very thin icon from rounding to nothing.
  const double scale = static_cast<double>(size) / std::max(width(), height());
  const int scaledWidth = std::max(1, static_cast<int>(std::lround(width() * scale)));
  const int scaledHeight = std::max(1, static_cast<int>(std::lround(height() * scale)));
  GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  if (square == nullptr) {
    problem = "no memory for a " + std::to_string(size) + " pixel icon";
    return false;
  }
  // A new pixbuf's pixels are uninitialised, and the composite below covers only the picture's own
  // rectangle.
  gdk_pixbuf_fill(square, 0x00000000);
  const int x = (size - scaledWidth) / 2;
  const int y = (size - scaledHeight) / 2;
  gdk_pixbuf_composite(pixbufOf(pixbuf_), square, x, y, scaledWidth, scaledHeight, x, y, scale,
                       scale, GDK_INTERP_HYPER, 255);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(square, file.c_str(), "png", &error, nullptr) != FALSE;
  g_object_unref(square);
  if (!saved) {
    problem = "cannot write " + file.string() + " (" + messageOf(error) + ")";
  }
  return saved;
}

}  // namespace corvane::package
