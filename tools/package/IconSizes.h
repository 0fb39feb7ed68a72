#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::package {

// The widget's icon, read once with gdk-pixbuf.
class IconImage {
 public:
  // The image at `file`; absent with a sentence in `problem` when the file
  // is missing or is no image gdk-pixbuf can read.
  static std::optional<IconImage> load(const std::filesystem::path& file, std::string& problem);

  IconImage(IconImage&& other) noexcept;
  IconImage& operator=(IconImage&&) = delete;
  IconImage(const IconImage&) = delete;
  ~IconImage();

  int width() const;
  int height() const;

  // The hicolor sizes the icon is written in: the usual square sizes up to
  // the icon's own size, and at least up to 64, which software centres ask
  // for.
  std::vector<int> themeSizes() const;
  // Writes the icon as a PNG of `size` × `size` pixels, scaled to fit and
  // centred on a transparent square when it is not square itself.
  bool writeSquarePng(int size, const std::filesystem::path& file, std::string& problem) const;

 private:
  explicit IconImage(void* pixbuf) : pixbuf_(pixbuf) {}
  void* pixbuf_;  // a GdkPixbuf, kept out of this header
};

}  // namespace corvane::package
