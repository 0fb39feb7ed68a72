#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaScreens.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The picture viewer (see PictureScreenLayout.h): one picture, a pager the
// user turns with a drag (a swipe), or a grid of thumbnails that opens
// the pager. Pictures load in the background and show once loaded. Widget
// names: "viewer-back", "viewer-pager", "viewer-grid".
class GtkImageViewer final : public ImageViewerUi {
 public:
  explicit GtkImageViewer(GtkNativeWindow& window) : window_(window) {}
  ~GtkImageViewer() override;
  GtkImageViewer(const GtkImageViewer&) = delete;
  GtkImageViewer& operator=(const GtkImageViewer&) = delete;

  void show(const std::vector<std::string>& images, size_t start, Layout layout,
            std::function<void()> onClose) override;
  void close() override;
  void relayout();

 private:
  struct Signals;
  void build();
  void takeDown();
  // A picture widget that fills in once `image` is loaded.
  GtkWidget* pictureOf(const std::string& image);
  void updateTitle();
  // Shows picture `index` of the pager.
  void turnTo(size_t index, int transition);

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* title_ = nullptr;
  GtkWidget* pager_ = nullptr;
  std::vector<std::string> images_;
  size_t start_ = 0;
  Layout layout_ = Layout::Single;
  std::function<void()> onClose_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
