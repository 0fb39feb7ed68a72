#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/NativeWindow.h"

namespace corvane::platform {

// A 4x4 transform applied to a view around its centre, row-major, as the
// engine's animations compute it (translate, scale, rotate, perspective).
struct Transform3D {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Transform3D identity() { return {}; }
  bool isIdentity() const { return *this == Transform3D{}; }
  bool operator==(const Transform3D&) const = default;
};

// One node of the window's view tree: a container, a web view, a picture, a
// label or a button. Children are kept bottom to top; frames are in points
// relative to the parent. A node is owned by whoever created it; destroying
// it removes it from its parent.
class NativeView {
 public:
  virtual ~NativeView() = default;

  // Adds `child` on top (or moves it to the top when it is already a child).
  virtual void addChild(NativeView& child) = 0;
  // Puts `child` at `index` among the children (0 = bottom).
  virtual void insertChild(NativeView& child, size_t index) = 0;
  virtual void removeChild(NativeView& child) = 0;
  virtual void bringChildToFront(NativeView& child) = 0;
  virtual void sendChildToBack(NativeView& child) = 0;
  virtual NativeView* parent() const = 0;

  virtual void setFrame(const Rect& frame) = 0;
  virtual Rect frame() const = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual bool hidden() const = 0;
  virtual void setTransform(const Transform3D& transform) = 0;
  virtual Transform3D transform() const = 0;
  virtual void setOpacity(double opacity) = 0;
  virtual double opacity() const = 0;
};

enum class TextWeight { Regular, Bold };
enum class TextAlignment { Left, Centre };

struct LabelStyle {
  double fontSize = 17;
  TextWeight weight = TextWeight::Regular;
  std::array<double, 4> color{0, 0, 0, 1};  // red, green, blue, alpha
  TextAlignment alignment = TextAlignment::Left;
  // Longer text wraps onto at most this many lines, the last cut short.
  int maxLines = 1;
};

// A plain coloured box, its corners rounded with `cornerRadius`.
struct BoxStyle {
  std::array<double, 4> color{0, 0, 0, 1};  // red, green, blue, alpha
  double cornerRadius = 0;
};

// The platform's spinning activity indicator, in a colour for dark or for
// light backgrounds.
enum class ActivityStyle { White, Grey };

// Makes the nodes of the view tree. The window's content is the root.
class ViewFactory {
 public:
  virtual ~ViewFactory() = default;

  virtual NativeView& rootView() = 0;
  virtual std::unique_ptr<NativeView> createContainer() = 0;
  // A picture from an image file (PNG or JPEG); an empty picture when the
  // file cannot be read.
  virtual std::unique_ptr<NativeView> createImageView(const std::string& imagePath) = 0;
  virtual std::unique_ptr<NativeView> createLabel(const std::string& text,
                                                  const LabelStyle& style) = 0;
  // A button showing an image. `onTap` on a click or tap; `onDrag` with the
  // movement in points since the last call while the user drags it.
  virtual std::unique_ptr<NativeView> createImageButton(
      const std::string& imagePath, std::function<void()> onTap,
      std::function<void(double dx, double dy)> onDrag) = 0;
  // The node that shows `webView`; it lives as long as the web view.
  virtual NativeView& viewOf(WebView& webView) = 0;
  // A coloured box; children are drawn over it.
  virtual std::unique_ptr<NativeView> createBox(const BoxStyle& style) = 0;
  // An activity indicator spinning in the middle of its frame; hiding it
  // stops it.
  virtual std::unique_ptr<NativeView> createActivityIndicator(ActivityStyle style) = 0;
};

}  // namespace corvane::platform
