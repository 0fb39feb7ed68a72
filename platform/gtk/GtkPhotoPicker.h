#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaScreens.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/PixbufThumbnails.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The photo library grid (see PictureScreenLayout.h): thumbnails three a row
// under a bar with "取消". The grid shows at once with empty cells that fill
// in as their pictures are decoded. Widget names: "photos-cancel",
// "photos-grid".
class GtkPhotoPicker final : public PhotoPickerUi {
 public:
  explicit GtkPhotoPicker(GtkNativeWindow& window) : window_(window) {}
  ~GtkPhotoPicker() override;
  GtkPhotoPicker(const GtkPhotoPicker&) = delete;
  GtkPhotoPicker& operator=(const GtkPhotoPicker&) = delete;

  void show(const std::vector<std::string>& files, std::function<void(size_t)> onPick,
            std::function<void()> onCancel) override;
  void close() override;
  void relayout();

 private:
  struct Signals;
  void build();
  void takeDown();

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  PixbufThumbnails thumbnails_;
  std::vector<std::string> files_;
  std::function<void(size_t)> onPick_;
  std::function<void()> onCancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
