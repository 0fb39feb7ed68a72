/*
 * Declares the camera screen that a GtkNativeWindow carries, with GTK's types only named so that
 * includers need not pull in gtk.h.
 */
#pragma once

#include <functional>
#include <memory>

#include "platform/MediaScreens.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The camera screen (see PictureScreenLayout.h). Widget names:
// "camera-cancel", "camera-shutter", "camera-picture".
class GtkCameraScreen final : public CameraScreenUi {
 public:
  // The window is kept by reference and read at each build, so it must outlive the screen.
  explicit GtkCameraScreen(GtkNativeWindow& window) : window_(window) {}
  ~GtkCameraScreen() override;
  GtkCameraScreen(const GtkCameraScreen&) = delete;
  GtkCameraScreen& operator=(const GtkCameraScreen&) = delete;

  void show(Mode mode, std::function<void()> onShutter, std::function<void()> onCancel) override;
  void showFrame(const MediaFrame& rgba) override;
  void setRecording(bool recording) override;
  void close() override;
  // Lays the screen out again for the window's new size.
  void relayout();

 private:
  // Nested so that the static GTK callbacks can reach private members.
  struct Signals;
  void build();
  void takeDown();

  GtkNativeWindow& window_;
  // Set exactly while the screen is up; the two pointers below are borrowed from its tree.
  GObjectPtr<GtkWidget> page_;
  GtkWidget* picture_ = nullptr;
  GtkWidget* shutter_ = nullptr;
  Mode mode_ = Mode::Photo;
  bool recording_ = false;
  std::function<void()> onShutter_;
  std::function<void()> onCancel_;
  // Replaced on close, which cancels answers posted under the old one.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
