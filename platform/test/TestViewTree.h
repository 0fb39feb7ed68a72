#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NativeView.h"

namespace corvane::platform::test {

// One node of the in-memory view tree. It remembers everything the engine
// set on it so that tests can read the screen as a list of facts.
class TestViewNode final : public NativeView {
 public:
  enum class Kind { Container, Image, Label, Button, Web, Box, Activity };

  explicit TestViewNode(Kind nodeKind) : kind(nodeKind) {}
  ~TestViewNode() override;
  TestViewNode(const TestViewNode&) = delete;
  TestViewNode& operator=(const TestViewNode&) = delete;

  void addChild(NativeView& child) override;
  void insertChild(NativeView& child, size_t index) override;
  void removeChild(NativeView& child) override;
  void bringChildToFront(NativeView& child) override;
  void sendChildToBack(NativeView& child) override;
  NativeView* parent() const override { return parent_; }

  void setFrame(const Rect& frame) override { frame_ = frame; }
  Rect frame() const override { return frame_; }
  void setHidden(bool hidden) override { hidden_ = hidden; }
  bool hidden() const override { return hidden_; }
  void setTransform(const Transform3D& transform) override { transform_ = transform; }
  Transform3D transform() const override { return transform_; }
  void setOpacity(double opacity) override { opacity_ = opacity; }
  double opacity() const override { return opacity_; }

  // Children bottom to top.
  const std::vector<TestViewNode*>& children() const { return children_; }
  // Index among the parent's children; -1 without a parent.
  int indexInParent() const;
  // Attached to `root` with no hidden node on the way.
  bool isShownUnder(const TestViewNode& root) const;

  // Plays the user: a tap on a button, or a drag by (dx, dy).
  void tap();
  void drag(double dx, double dy);

  const Kind kind;
  std::string text;                                   // labels
  LabelStyle labelStyle;                              // labels
  std::string imagePath;                              // pictures and buttons
  BoxStyle boxStyle;                                  // boxes
  ActivityStyle activityStyle = ActivityStyle::Grey;  // activity indicators
  std::function<void()> onTap;
  std::function<void(double, double)> onDrag;

 private:
  void detach(TestViewNode& child);

  TestViewNode* parent_ = nullptr;
  std::vector<TestViewNode*> children_;
  Rect frame_;
  bool hidden_ = false;
  Transform3D transform_;
  double opacity_ = 1;
};

// The view tree of the test platform. Web views are shown by the node each
// TestWebView carries, so a node never outlives its web view.
class TestViewTree final : public ViewFactory {
 public:
  TestViewTree();

  NativeView& rootView() override { return root_; }
  std::unique_ptr<NativeView> createContainer() override;
  std::unique_ptr<NativeView> createImageView(const std::string& imagePath) override;
  std::unique_ptr<NativeView> createLabel(const std::string& text,
                                          const LabelStyle& style) override;
  std::unique_ptr<NativeView> createImageButton(
      const std::string& imagePath, std::function<void()> onTap,
      std::function<void(double dx, double dy)> onDrag) override;
  NativeView& viewOf(WebView& webView) override;
  std::unique_ptr<NativeView> createBox(const BoxStyle& style) override;
  std::unique_ptr<NativeView> createActivityIndicator(ActivityStyle style) override;

  TestViewNode& root() { return root_; }
  // Every node of `kind` below the root, in tree order (bottom to top).
  std::vector<TestViewNode*> find(TestViewNode::Kind kind);

 private:
  TestViewNode root_{TestViewNode::Kind::Container};
};

}  // namespace corvane::platform::test
