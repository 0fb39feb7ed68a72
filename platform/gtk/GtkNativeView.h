#pragma once

#include <vector>

#include "platform/NativeView.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

// A node of the window's view tree on GTK widgets. Each node is a clipping
// box the size of its frame, placed in its parent's layer (a GtkFixed) with
// one transform that holds both the frame's origin and the node's own
// transform. The layer holds the node's content widget (web view, picture,
// label) at the bottom and the children's boxes above it, in child order,
// since a GtkFixed draws its children in widget order.
class GtkNativeView : public NativeView {
 public:
  // A node showing `content` over its whole frame; a plain container when
  // `content` is null. The node takes a reference to `content`.
  explicit GtkNativeView(GtkWidget* content);
  ~GtkNativeView() override;
  GtkNativeView(const GtkNativeView&) = delete;
  GtkNativeView& operator=(const GtkNativeView&) = delete;

  void addChild(NativeView& child) override;
  void insertChild(NativeView& child, size_t index) override;
  void removeChild(NativeView& child) override;
  void bringChildToFront(NativeView& child) override;
  void sendChildToBack(NativeView& child) override;
  NativeView* parent() const override { return parent_; }

  void setFrame(const Rect& frame) override;
  Rect frame() const override { return frame_; }
  void setHidden(bool hidden) override;
  bool hidden() const override { return hidden_; }
  void setTransform(const Transform3D& transform) override;
  Transform3D transform() const override { return transform_; }
  void setOpacity(double opacity) override;
  double opacity() const override { return opacity_; }

  // The widget placed in the parent's layer; null for the root.
  GtkWidget* widget() const { return box_.get(); }
  // What the node shows (web view, picture, label); null for a container.
  GtkWidget* content() const { return content_.get(); }

 protected:
  struct RootTag {};
  // The root has no box of its own: its layer belongs to the window.
  explicit GtkNativeView(RootTag);
  // Where the children's widgets live; null while there is none.
  virtual GtkWidget* layer() const { return layer_; }
  // Puts every child's widget back into layer(), after the layer was
  // replaced (a window built anew).
  void replaceChildren();

 private:
  // Only GTK nodes can join this tree; others are ignored.
  GtkNativeView* adopt(NativeView& child);
  void placeAt(GtkNativeView& child, size_t index);
  void detach(GtkNativeView& child);
  // A node outside the tree waits offstage, laid out at its frame.
  void park();
  // Moves the child's widget to its place among the layer's widgets.
  void restack(GtkNativeView& child);
  void applyGeometry();

  GObjectPtr<GtkWidget> box_;
  GtkWidget* layer_ = nullptr;  // owned by box_
  GObjectPtr<GtkWidget> content_;
  GtkNativeView* parent_ = nullptr;
  std::vector<GtkNativeView*> children_;  // bottom to top

  Rect frame_;
  Transform3D transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  // Where the box was last placed in its holder, to skip placing it again.
  GtkWidget* placedIn_ = nullptr;
  Rect placedFrame_;
  Transform3D placedTransform_;
};

}  // namespace corvane::platform::gtk
