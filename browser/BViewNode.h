#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/NativeView.h"

namespace corvane {

namespace platform {
class Platform;
class WebView;
}  // namespace platform

class BViewNode;

// Where the engine's view tree is shown. With a platform view tree every
// node mirrors itself onto a native node; without one only the web views
// reach the screen, placed in the window at their absolute frames.
class BViewHost {
 public:
  explicit BViewHost(platform::Platform& platform);

  platform::Platform& platform() { return platform_; }
  platform::ViewFactory* factory() const { return factory_; }
  platform::MainLoop& mainLoop();

  // The node that stands for the window's content; web views outside it are
  // not shown on a platform without a view tree.
  void setRoot(BViewNode* root);
  // Re-places every web view in the window (no-op with a view tree).
  void syncWindow();
  void forgetWebView(platform::WebView& webView);
  // Called whenever a view is added to, moved to the top of, or removed
  // from another: the front page may have changed.
  std::function<void()> onStructureChanged;
  void structureChanged() {
    if (onStructureChanged) {
      onStructureChanged();
    }
  }

 private:
  platform::Platform& platform_;
  platform::ViewFactory* factory_;
  BViewNode* root_ = nullptr;
  std::vector<platform::WebView*> placed_;
};

// One view of the engine: frame, hidden state, transform, opacity and
// subviews (bottom to top; the last subview is in front). The engine keeps
// this tree itself and mirrors it onto the platform, so that the stacking
// rules of the containers work the same with or without a view tree.
class BViewNode {
 public:
  enum class Resizing { Fixed, FillsSuperview };

  explicit BViewNode(BViewHost& host);
  // A node showing a platform view the engine made (picture, label, button).
  BViewNode(BViewHost& host, std::unique_ptr<platform::NativeView> native);
  virtual ~BViewNode();
  BViewNode(const BViewNode&) = delete;
  BViewNode& operator=(const BViewNode&) = delete;

  // Adds `child` on top, or moves it to the top when it is already here.
  void addSubview(BViewNode& child);
  void bringSubviewToFront(BViewNode& child);
  void removeFromSuperview();
  BViewNode* superview() const { return superview_; }
  const std::vector<BViewNode*>& subviews() const { return subviews_; }

  void setFrame(const platform::Rect& frame);
  const platform::Rect& frame() const { return frame_; }
  platform::Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  void setHidden(bool hidden);
  bool hidden() const { return hidden_; }
  void setTransform(const platform::Transform3D& transform);
  const platform::Transform3D& transform() const { return transform_; }
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }
  // Nodes that fill their superview take its bounds whenever it is resized.
  void setResizing(Resizing resizing) { resizing_ = resizing; }

  // Lays out the subviews after a frame change; the frame rules of a view.
  virtual void layoutSubviews() {}

  // Runs `step` with the progress 0..1 on the main loop about every 16 ms
  // for `seconds`, always ending with step(1) and then `done`. A new
  // animation, or a change of the subviews, first finishes the running one.
  void runAnimation(double seconds, std::function<void(double)> step,
                    std::function<void()> done = {});
  void finishAnimation();
  bool isAnimating() const { return animationTimer_.active(); }

  BViewHost& host() { return host_; }
  platform::NativeView* native() const { return native_; }
  platform::WebView* webView() const { return webView_; }

 protected:
  // A node showing a web view: its native node lives with the web view, so
  // the owner unbinds before the web view goes.
  void bindWebView(platform::WebView& webView);
  void unbindWebView();

 private:
  void detachSubview(BViewNode& child);
  void mirrorStructure(BViewNode& child);

  BViewHost& host_;
  std::unique_ptr<platform::NativeView> ownedNative_;
  platform::NativeView* native_ = nullptr;
  platform::WebView* webView_ = nullptr;
  BViewNode* superview_ = nullptr;
  std::vector<BViewNode*> subviews_;
  platform::Rect frame_;
  bool hidden_ = false;
  platform::Transform3D transform_;
  double opacity_ = 1;
  Resizing resizing_ = Resizing::Fixed;

  platform::TimerHandle animationTimer_;
  std::function<void(double)> animationStep_;
  std::function<void()> animationDone_;
  std::int64_t animationStart_ = 0;
  double animationMs_ = 0;
};

}  // namespace corvane
