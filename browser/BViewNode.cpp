/*
 * Keeps a tree of view nodes and carries it to the screen in one of two ways. When the host has a
 * view factory, a change to a node goes straight to its native counterpart. When it has none,
 * changes to structure, frame or hidden state make the host walk the tree from its root and place
 * the web views in the window again. Nodes do not own their subviews; they hold plain pointers
 * that both sides clear on detaching. Animations run on a main loop timer, and a change of a
 * node's subviews first finishes that node's own animation.
 */
#include "browser/BViewNode.h"

#include <algorithm>

#include "platform/Platform.h"

namespace corvane {

namespace {

constexpr std::chrono::milliseconds kAnimationStep{16};

struct PlacedWebView {
  platform::WebView* view;
  platform::Rect frame;
  bool hidden;
};

// Parents are recorded before their children, and siblings bottom to top, which gives the stacking
// order. Offsets add up on the way down: a node at x 10 inside one at x 30 lands at 40. A hidden
// ancestor hides everything below it.
void collectWebViews(const BViewNode& node, double x, double y, bool hidden,
                     std::vector<PlacedWebView>& out) {
  const double ox = x + node.frame().x;
  const double oy = y + node.frame().y;
  const bool isHidden = hidden || node.hidden();
  if (node.webView() != nullptr) {
    out.push_back({node.webView(), {ox, oy, node.frame().width, node.frame().height}, isHidden});
  }
  for (const BViewNode* child : node.subviews()) {
    collectWebViews(*child, ox, oy, isHidden, out);
  }
}

}  // namespace

BViewHost::BViewHost(platform::Platform& platform)
    : platform_(platform), factory_(platform.views()) {}

platform::MainLoop& BViewHost::mainLoop() {
  return platform_.mainLoop();
}

void BViewHost::setRoot(BViewNode* root) {
  root_ = root;
  syncWindow();
}

void BViewHost::syncWindow() {
  if (factory_ != nullptr) {
    return;
  }
  std::vector<PlacedWebView> now;
  if (root_ != nullptr) {
    // Starting at the negated root position cancels the root's own offset, so a root at x 133
    // still puts its content at 0 in the window.
    collectWebViews(*root_, -root_->frame().x, -root_->frame().y, false, now);
  }
  platform::NativeWindow& window = platform_.window();
  // Views that have left the tree are taken out first; placed_ remembers what the previous pass
  // put in the window.
  for (platform::WebView* old : placed_) {
    const bool stays =
        std::any_of(now.begin(), now.end(), [&](const PlacedWebView& p) { return p.view == old; });
    if (!stays) {
      window.removeWebView(*old);
    }
  }
  placed_.clear();
  // Placing again moves a view to the top, so walking bottom to top keeps
  // the stacking order of the tree.
  for (const PlacedWebView& p : now) {
    window.addWebView(*p.view, p.frame);
    window.setHidden(*p.view, p.hidden);
    placed_.push_back(p.view);
  }
}

void BViewHost::forgetWebView(platform::WebView& webView) {
  if (std::find(placed_.begin(), placed_.end(), &webView) != placed_.end()) {
    platform_.window().removeWebView(webView);
    std::erase(placed_, &webView);
  }
}

BViewNode::BViewNode(BViewHost& host) : host_(host) {
  if (host_.factory() != nullptr) {
    ownedNative_ = host_.factory()->createContainer();
    native_ = ownedNative_.get();
  }
}

BViewNode::BViewNode(BViewHost& host, std::unique_ptr<platform::NativeView> native)
    : host_(host), ownedNative_(std::move(native)), native_(ownedNative_.get()) {}

BViewNode::~BViewNode() {
  // Dropping the timer ends a running animation without its last step or its done callback. The
  // subviews outlive this node as detached nodes.
  animationTimer_.reset();
  removeFromSuperview();
  for (BViewNode* child : subviews_) {
    if (native_ != nullptr && child->native_ != nullptr) {
      native_->removeChild(*child->native_);
    }
    child->superview_ = nullptr;
  }
  subviews_.clear();
}

void BViewNode::bindWebView(platform::WebView& webView) {
  webView_ = &webView;
  if (host_.factory() != nullptr) {
    // The node is left as it is until the engine places the view, so a web
    // view that someone else placed keeps its place.
    native_ = &host_.factory()->viewOf(webView);
  }
}

void BViewNode::unbindWebView() {
  removeFromSuperview();
  if (webView_ != nullptr) {
    host_.forgetWebView(*webView_);
  }
  native_ = nullptr;
  webView_ = nullptr;
}

void BViewNode::mirrorStructure(BViewNode& child) {
  if (native_ != nullptr && child.native_ != nullptr) {
    native_->addChild(*child.native_);
  }
}

void BViewNode::addSubview(BViewNode& child) {
  // The done callback may itself change the subviews, so it runs before the list is touched.
  finishAnimation();
  if (child.superview_ != nullptr && child.superview_ != this) {
    child.removeFromSuperview();
  }
  std::erase(subviews_, &child);
  subviews_.push_back(&child);
  child.superview_ = this;
  mirrorStructure(child);
  host_.syncWindow();
  host_.structureChanged();
}

void BViewNode::bringSubviewToFront(BViewNode& child) {
  if (child.superview_ == this) {
    addSubview(child);
  }
}

// Leaves the window and the structure callback alone; removeFromSuperview handles both once the
// node is out.
void BViewNode::detachSubview(BViewNode& child) {
  finishAnimation();
  std::erase(subviews_, &child);
  child.superview_ = nullptr;
  if (native_ != nullptr && child.native_ != nullptr) {
    native_->removeChild(*child.native_);
  }
}

void BViewNode::removeFromSuperview() {
  if (superview_ != nullptr) {
    superview_->detachSubview(*this);
    host_.syncWindow();
    host_.structureChanged();
  }
}

void BViewNode::setFrame(const platform::Rect& frame) {
  frame_ = frame;
  if (native_ != nullptr) {
    native_->setFrame(frame);
  }
  // Filling children are resized before layoutSubviews runs, so a layout override sees their new
  // frames.
  for (BViewNode* child : subviews_) {
    if (child->resizing_ == Resizing::FillsSuperview) {
      child->setFrame(bounds());
    }
  }
  layoutSubviews();
  host_.syncWindow();
}

void BViewNode::setHidden(bool hidden) {
  hidden_ = hidden;
  if (native_ != nullptr) {
    native_->setHidden(hidden);
  }
  host_.syncWindow();
}

void BViewNode::setTransform(const platform::Transform3D& transform) {
  transform_ = transform;
  if (native_ != nullptr) {
    native_->setTransform(transform);
  }
}

void BViewNode::setOpacity(double opacity) {
  opacity_ = opacity;
  if (native_ != nullptr) {
    native_->setOpacity(opacity);
  }
}

void BViewNode::runAnimation(double seconds, std::function<void(double)> step,
                             std::function<void()> done) {
  finishAnimation();
  animationStep_ = std::move(step);
  animationDone_ = std::move(done);
  animationStart_ = host_.mainLoop().nowMs();
  animationMs_ = std::max(0.0, seconds * 1000.0);
  // A zero or negative duration goes straight to step(1) and done, with no step(0) and no timer.
  if (animationMs_ <= 0) {
    finishAnimation();
    return;
  }
  animationStep_(0);
  animationTimer_ =
      host_.mainLoop().addTimer(kAnimationStep, platform::TimerRepeat::Repeating, [this] {
        const double elapsed = static_cast<double>(host_.mainLoop().nowMs() - animationStart_);
        if (elapsed >= animationMs_) {
          finishAnimation();
          return;
        }
        // With a duration of 400 ms, 100 ms elapsed gives a progress of 0.25.
        animationStep_(elapsed / animationMs_);
      });
}

void BViewNode::finishAnimation() {
  if (!animationStep_) {
    return;
  }
  animationTimer_.reset();
  // Both callbacks are moved out and the members cleared before either is called, so a callback
  // can start a new animation or call finishAnimation again without running these twice.
  auto step = std::move(animationStep_);
  auto done = std::move(animationDone_);
  animationStep_ = nullptr;
  animationDone_ = nullptr;
  step(1);
  if (done) {
    done();
  }
}

}  // namespace corvane
