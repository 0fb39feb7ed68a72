/*
 * Copies the pixels of one X window into memory and answers colour questions from that copy.
 * Taking a picture opens its own display connection, asks for the window's size, then fetches an
 * image of that size and keeps 24 bits per pixel. Lookups work on the copy, so their colours stay
 * those of that moment.
 */
#include "WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

namespace corvane::e2e {

std::optional<WindowPicture> WindowPicture::take(const std::string& windowId) {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    return std::nullopt;
  }
  const Window window = std::strtoul(windowId.c_str(), nullptr, 10);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display.get(), window, &attributes) == 0) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return std::nullopt;
  }
  WindowPicture picture;
  picture.width_ = attributes.width;
  picture.height_ = attributes.height;
  picture.pixels_.reserve(static_cast<size_t>(attributes.width) * attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      // A 24-bit visual: red, green and blue in that order from the top.
      picture.pixels_.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    }
  }
  // The caller owns what XGetImage returns, so it is freed here once the pixels are copied.
  XDestroyImage(image);
  return picture;
}

WindowPicture::Rgb WindowPicture::at(int x, int y) const {
  // A point outside gives -1 in each part, which no pixel can equal.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return {-1, -1, -1};
  }
  const std::uint32_t pixel = pixels_[static_cast<size_t>(y) * width_ + x];
  return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
          static_cast<int>(pixel & 0xff)};
}

}  // namespace corvane::e2e
