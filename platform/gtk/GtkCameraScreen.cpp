/*
 * Builds the camera page as a fixed-position widget tree over the window's pages, paints incoming
 * RGBA frames into it and hands button clicks to the owner. show() stores the callbacks and calls
 * build(), which relayout() calls again for a new window size. Clicks are not answered inside the
 * GTK signal but posted under the token alive_, which close() replaces. An answer meant to survive
 * a close must therefore be posted after it.
 */
#include "platform/gtk/GtkCameraScreen.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "platform/gtk/ScreenOverPages.h"

namespace corvane::platform::gtk {

struct GtkCameraScreen::Signals {
  static void cancelClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkCameraScreen*>(data);
    // The callback is moved out first because close() clears onCancel_, and posted last because
    // close() renews alive_; under the old token it would be dropped.
    auto onCancel = std::move(self->onCancel_);
    self->close();
    if (onCancel) {
      postUnlessGone(self->alive_, std::move(onCancel));
    }
  }
  static void shutterClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkCameraScreen*>(data);
    if (self->onShutter_) {
      // The owner may take the screen away in its answer.
      postUnlessGone(self->alive_, [self] {
        // Looked up again when the post runs, since the owner may have changed it by then. The
        // call goes through a copy, so an answer that closes the screen does not destroy the
        // function being run.
        if (auto onShutter = self->onShutter_) {
          onShutter();
        }
      });
    }
  }
};

GtkCameraScreen::~GtkCameraScreen() {
  takeDown();
}

void GtkCameraScreen::show(Mode mode, std::function<void()> onShutter,
                           std::function<void()> onCancel) {
  useMediaScreenStyle();
  // Only a screen that is still up has an owner waiting. That owner's cancel callback is saved
  // before close() clears it and posted under the new token, so the replaced request still gets an
  // answer.
  std::function<void()> replaced = page_ ? std::move(onCancel_) : nullptr;
  close();
  if (replaced) {
    postUnlessGone(alive_, std::move(replaced));
  }
  mode_ = mode;
  recording_ = false;
  onShutter_ = std::move(onShutter);
  onCancel_ = std::move(onCancel);
  build();
}

// Replaces only the widgets. Callbacks, mode, recording state and token stay as they are, which is
// what lets relayout() call this in the middle of a recording. The new picture stays empty until
// the next showFrame().
void GtkCameraScreen::build() {
  takeDown();
  const Rect window = window_.bounds();
  const int width = static_cast<int>(window.width);
  GtkWidget* page = gtk_fixed_new();
  gtk_widget_add_css_class(page, "corvane-media");
  gtk_widget_set_size_request(page, width, static_cast<int>(window.height));

  GtkWidget* cancel = nullptr;
  GtkWidget* bar =
      screenBar(width, mode_ == Mode::Photo ? "拍照" : "摄像", "取消", "camera-cancel", &cancel);
  g_signal_connect(cancel, "clicked", G_CALLBACK(Signals::cancelClicked), this);
  gtk_fixed_put(GTK_FIXED(page), bar, 0, 0);

  const Rect area = MediaScreenLayout::cameraPicture(window);
  picture_ = gtk_picture_new();
  gtk_widget_set_name(picture_, "camera-picture");
  gtk_picture_set_can_shrink(GTK_PICTURE(picture_), TRUE);
  gtk_widget_set_size_request(picture_, width, static_cast<int>(area.height));
  gtk_fixed_put(GTK_FIXED(page), picture_, area.x, area.y);

  const Rect button = MediaScreenLayout::shutter(window);
  shutter_ = gtk_button_new();
  gtk_widget_set_name(shutter_, "camera-shutter");
  gtk_widget_add_css_class(shutter_, "corvane-shutter");
  // A rebuild during a recording starts from a fresh button, so the class set by setRecording()
  // has to be put back.
  if (recording_) {
    gtk_widget_add_css_class(shutter_, "recording");
  }
  gtk_widget_set_size_request(shutter_, static_cast<int>(button.width),
                              static_cast<int>(button.height));
  g_signal_connect(shutter_, "clicked", G_CALLBACK(Signals::shutterClicked), this);
  gtk_fixed_put(GTK_FIXED(page), shutter_, button.x, button.y);

  page_ = GObjectPtr<GtkWidget>::sink(page);
  putOverPages(window_, page, 0, 0);
}

void GtkCameraScreen::showFrame(const MediaFrame& rgba) {
  // Rows are tightly packed at four bytes a pixel: a 640x480 frame has a stride of 2560 and needs
  // 1228800 bytes. A shorter buffer is ignored, as is a frame that arrives while no page is up;
  // extra bytes at the end are left out.
  const size_t stride = static_cast<size_t>(rgba.width) * 4;
  if (picture_ == nullptr || rgba.width <= 0 || rgba.height <= 0 ||
      rgba.bytes.size() < stride * static_cast<size_t>(rgba.height)) {
    return;
  }
  // g_bytes_new copies the pixels, so the caller may reuse its buffer at once. The texture and the
  // picture take their own references, which is why both local ones are released here.
  GBytes* bytes = g_bytes_new(rgba.bytes.data(), stride * static_cast<size_t>(rgba.height));
  GdkTexture* texture =
      gdk_memory_texture_new(rgba.width, rgba.height, GDK_MEMORY_R8G8B8A8, bytes, stride);
  g_bytes_unref(bytes);
  gtk_picture_set_paintable(GTK_PICTURE(picture_), GDK_PAINTABLE(texture));
  g_object_unref(texture);
}

void GtkCameraScreen::setRecording(bool recording) {
  // Kept even without a button, for a later build(); show() sets it back to false.
  recording_ = recording;
  if (shutter_ != nullptr) {
    if (recording) {
      gtk_widget_add_css_class(shutter_, "recording");
    } else {
      gtk_widget_remove_css_class(shutter_, "recording");
    }
  }
}

void GtkCameraScreen::relayout() {
  if (page_) {
    build();
  }
}

void GtkCameraScreen::close() {
  takeDown();
  onShutter_ = nullptr;
  onCancel_ = nullptr;
  // Answers already on their way to the owner are dropped.
  alive_ = std::make_shared<int>(0);
}

void GtkCameraScreen::takeDown() {
  if (page_) {
    takeOffPages(page_.get());
    page_.reset();
  }
  // Both point into the page just released; null is what showFrame() and setRecording() test
  // before touching them.
  picture_ = shutter_ = nullptr;
}

}  // namespace corvane::platform::gtk
