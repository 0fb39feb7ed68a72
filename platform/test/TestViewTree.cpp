/*
 * Keeps a view hierarchy as nodes linked by raw pointers in both directions, with ownership left
 * to whoever holds the node. Changes of position go through insertChild and detach, which update
 * the parent's list and the child's parent pointer together; reordering is simply a new insertion.
 * The tree's create methods fill in a node's recorded properties and hand it over unattached, and
 * find walks from the root to read back what was attached.
 */
#include "platform/test/TestViewTree.h"

#include <algorithm>

#include "platform/test/TestWebView.h"

namespace corvane::platform::test {

// Nodes do not own their children, so a dying node leaves its parent's list and turns its children
// into parentless nodes. Without both steps a dangling pointer would stay behind on one side.
TestViewNode::~TestViewNode() {
  if (parent_ != nullptr) {
    parent_->detach(*this);
  }
  for (TestViewNode* child : children_) {
    child->parent_ = nullptr;
  }
}

void TestViewNode::detach(TestViewNode& child) {
  std::erase(children_, &child);
  child.parent_ = nullptr;
}

void TestViewNode::addChild(NativeView& child) {
  insertChild(child, children_.size());
}

void TestViewNode::insertChild(NativeView& child, size_t index) {
  // The cast is unchecked: children must be nodes of this test platform.
  auto& node = static_cast<TestViewNode&>(child);
  if (node.parent_ != nullptr) {
    node.parent_->detach(node);
  }
  // Clamped only after the detach, which may have shortened this same list. Bringing a to the
  // front of {a, b, c} asks for index 3; after the detach two children are left, so 3 becomes 2
  // and the result is {b, c, a}.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), &node);
  node.parent_ = this;
}

void TestViewNode::removeChild(NativeView& child) {
  auto& node = static_cast<TestViewNode&>(child);
  // A child of some other parent is left where it is.
  if (node.parent_ == this) {
    detach(node);
  }
}

void TestViewNode::bringChildToFront(NativeView& child) {
  if (static_cast<TestViewNode&>(child).parent_ == this) {
    addChild(child);
  }
}

void TestViewNode::sendChildToBack(NativeView& child) {
  if (static_cast<TestViewNode&>(child).parent_ == this) {
    insertChild(child, 0);
  }
}

int TestViewNode::indexInParent() const {
  if (parent_ == nullptr) {
    return -1;
  }
  // The search finds the node as long as parent_ and children_ are changed together, as
  // insertChild and detach do.
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

bool TestViewNode::isShownUnder(const TestViewNode& root) const {
  for (const TestViewNode* node = this; node != nullptr; node = node->parent_) {
    // Checked before the comparison with root, so a hidden root hides everything below it. A
    // visible node counts as shown under itself.
    if (node->hidden_) {
      return false;
    }
    if (node == &root) {
      return true;
    }
  }
  return false;
}

void TestViewNode::tap() {
  if (onTap) {
    onTap();
  }
}

void TestViewNode::drag(double dx, double dy) {
  if (onDrag) {
    onDrag(dx, dy);
  }
}

TestViewTree::TestViewTree() {
  root_.setFrame({0, 0, 320, 480});
}

std::unique_ptr<NativeView> TestViewTree::createContainer() {
  return std::make_unique<TestViewNode>(TestViewNode::Kind::Container);
}

std::unique_ptr<NativeView> TestViewTree::createImageView(const std::string& imagePath) {
  auto node = std::make_unique<TestViewNode>(TestViewNode::Kind::Image);
  node->imagePath = imagePath;
  return node;
}

std::unique_ptr<NativeView> TestViewTree::createLabel(const std::string& text,
                                                      const LabelStyle& style) {
  auto node = std::make_unique<TestViewNode>(TestViewNode::Kind::Label);
  node->text = text;
  node->labelStyle = style;
  return node;
}

std::unique_ptr<NativeView> TestViewTree::createImageButton(
    const std::string& imagePath, std::function<void()> onTap,
    std::function<void(double dx, double dy)> onDrag) {
  auto node = std::make_unique<TestViewNode>(TestViewNode::Kind::Button);
  node->imagePath = imagePath;
  node->onTap = std::move(onTap);
  node->onDrag = std::move(onDrag);
  return node;
}

NativeView& TestViewTree::viewOf(WebView& webView) {
  // Returns the node that lives inside the web view, so the caller must not delete it.
  return static_cast<TestWebView&>(webView).node();
}

namespace {

// Adds a matching node before descending into it, so a parent comes ahead of its own descendants.
// The node passed in is not tested itself, which keeps the root out of find's result.
void collect(TestViewNode& node, TestViewNode::Kind kind, std::vector<TestViewNode*>& out) {
  for (TestViewNode* child : node.children()) {
    if (child->kind == kind) {
      out.push_back(child);
    }
    collect(*child, kind, out);
  }
}

}  // namespace

std::vector<TestViewNode*> TestViewTree::find(TestViewNode::Kind kind) {
  std::vector<TestViewNode*> out;
  collect(root_, kind, out);
  return out;
}

}  // namespace corvane::platform::test

namespace corvane::platform::test {

std::unique_ptr<NativeView> TestViewTree::createBox(const BoxStyle& style) {
  auto node = std::make_unique<TestViewNode>(TestViewNode::Kind::Box);
  node->boxStyle = style;
  return node;
}

std::unique_ptr<NativeView> TestViewTree::createActivityIndicator(ActivityStyle style) {
  auto node = std::make_unique<TestViewNode>(TestViewNode::Kind::Activity);
  node->activityStyle = style;
  return node;
}

}  // namespace corvane::platform::test
