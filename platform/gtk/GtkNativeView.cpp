/*
 * Keeps a tree of views in step with a tree of GTK widgets. A view made from content has a
 * clipping box around a GtkFixed layer, which holds the content at the bottom and the children's
 * boxes above it in children_ order. Changes to the tree go through placeAt() or removeChild(),
 * which update the lists and then move the boxes; a view without a parent waits in the offstage
 * layer if there is one. Setters store a value and call applyGeometry(), which pushes the whole
 * state to GTK. Children are plain pointers and are not owned.
 */
#include "platform/gtk/GtkNativeView.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "base/DebugLog.h"
#include "platform/gtk/ClipBox.h"
#include "platform/gtk/Offstage.h"

namespace corvane::platform::gtk {
namespace {

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int toPixels(double points) {
  // One point is one pixel at the window's scale.
  return static_cast<int>(std::lround(points));
}

// Returns a transform the caller must unref. Each gsk_transform call consumes the one passed in,
// so result is simply reassigned.
GskTransform* placement(const Rect& frame, const Transform3D& transform) {
  graphene_point_t origin = GRAPHENE_POINT_INIT(static_cast<float>(toPixels(frame.x)),
                                                static_cast<float>(toPixels(frame.y)));
  GskTransform* result = gsk_transform_translate(nullptr, &origin);
  if (transform.isIdentity()) {
    return result;
  }
  // The engine's transforms turn a view about its centre; GTK's about the
  // child's top left corner.
  const float halfWidth = static_cast<float>(std::max(0, toPixels(frame.width))) / 2;
  const float halfHeight = static_cast<float>(std::max(0, toPixels(frame.height))) / 2;
  graphene_point_t centre = GRAPHENE_POINT_INIT(halfWidth, halfHeight);
  graphene_point_t back = GRAPHENE_POINT_INIT(-halfWidth, -halfHeight);
  // Both keep row vectors: the translation sits in elements 12 to 14.
  float values[16];
  std::transform(transform.m.begin(), transform.m.end(), values,
                 [](double value) { return static_cast<float>(value); });
  graphene_matrix_t matrix;
  graphene_matrix_init_from_float(&matrix, values);
  // The step added last acts on a point first. For a 100 by 40 view at 10,20, the centre 50,20
  // moves to 0,0, goes through the matrix, returns to 50,20 if the matrix leaves it in place, and
  // lands at 60,40 in the parent.
  result = gsk_transform_translate(result, &centre);
  result = gsk_transform_matrix(result, &matrix);
  return gsk_transform_translate(result, &back);
}

}  // namespace

GtkNativeView::GtkNativeView(GtkWidget* content)
    : box_(GObjectPtr<GtkWidget>::sink(clipBoxNew(0, 0))),
      layer_(gtk_fixed_new()),
      content_(GObjectPtr<GtkWidget>::sink(content)) {
  clipBoxSetChild(box_.get(), layer_);
  if (content_) {
    // A widget can have just one parent, so content still sitting in another GtkFixed is taken out
    // first; content_ holds it meanwhile.
    if (GtkWidget* old = gtk_widget_get_parent(content_.get()); old && GTK_IS_FIXED(old)) {
      gtk_fixed_remove(GTK_FIXED(old), content_.get());
    }
    gtk_fixed_put(GTK_FIXED(layer_), content_.get(), 0, 0);
  }
  park();
}

// Makes no box, so adopt() refuses such a view as a child and park() and applyGeometry() leave it
// alone.
GtkNativeView::GtkNativeView(RootTag) {}

GtkNativeView::~GtkNativeView() {
  // Leaving for good: the box is taken out of its holder below, without
  // waiting offstage first as a removed child does.
  if (parent_) {
    std::erase(parent_->children_, this);
    parent_ = nullptr;
  }
  // Surviving children are parked offstage one by one; removeChild() shortens the list, which ends
  // the loop.
  while (!children_.empty()) {
    removeChild(*children_.back());
  }
  // Taken out before the box goes, so content that others still hold is left without a parent.
  if (content_ && layer_ && gtk_widget_get_parent(content_.get()) == layer_) {
    gtk_fixed_remove(GTK_FIXED(layer_), content_.get());
  }
  if (box_) {
    detach(*this);
  }
}

GtkNativeView* GtkNativeView::adopt(NativeView& child) {
  auto* node = dynamic_cast<GtkNativeView*>(&child);
  if (!node || !node->box_) {
    systemLog("corvane: only views of the GTK platform can be placed in its view tree");
    return nullptr;
  }
  // A view cannot hold itself or one of its ancestors.
  for (const GtkNativeView* up = this; up; up = up->parent_) {
    if (up == node) {
      systemLog("corvane: a view cannot be placed inside itself");
      return nullptr;
    }
  }
  return node;
}

void GtkNativeView::addChild(NativeView& child) {
  if (GtkNativeView* node = adopt(child)) {
    const bool mine = node->parent_ == this;
    // placeAt() wants an index counted without the child. With a, b, c, adding a again uses 2 and
    // gives b, c, a; a new child uses 3.
    placeAt(*node, mine ? children_.size() - 1 : children_.size());
  }
}

void GtkNativeView::insertChild(NativeView& child, size_t index) {
  if (GtkNativeView* node = adopt(child)) {
    // Larger indexes are cut to the end.
    const size_t last = node->parent_ == this ? children_.size() - 1 : children_.size();
    placeAt(*node, std::min(index, last));
  }
}

void GtkNativeView::bringChildToFront(NativeView& child) {
  // Without this check, addChild() would adopt a view that belongs elsewhere.
  if (child.parent() == this) {
    addChild(child);
  }
}

void GtkNativeView::sendChildToBack(NativeView& child) {
  if (child.parent() == this) {
    insertChild(child, 0);
  }
}

void GtkNativeView::removeChild(NativeView& child) {
  auto found = std::find(children_.begin(), children_.end(), &child);
  if (found == children_.end()) {
    return;
  }
  GtkNativeView& node = **found;
  children_.erase(found);
  detach(node);
  // Must be cleared before parking, as park() skips views that have a parent.
  node.parent_ = nullptr;
  node.park();
}

void GtkNativeView::park() {
  GtkWidget* offstage = Offstage::currentLayer();
  if (!box_ || parent_ || !offstage) {
    return;
  }
  if (gtk_widget_get_parent(box_.get()) != offstage) {
    // Leaves the old holder first, since gtk_fixed_put() needs a widget without a parent.
    detach(*this);
    gtk_fixed_put(GTK_FIXED(offstage), box_.get(), 0, 0);
  }
  applyGeometry();
}

// Expects a child accepted by adopt() and an index no greater than the list's length once the
// child is out of it.
void GtkNativeView::placeAt(GtkNativeView& child, size_t index) {
  if (child.parent_ == this) {
    children_.erase(std::find(children_.begin(), children_.end(), &child));
  } else if (child.parent_) {
    child.parent_->removeChild(child);
  }
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), &child);
  child.parent_ = this;
  restack(child);
}

void GtkNativeView::detach(GtkNativeView& child) {
  GtkWidget* widget = child.box_.get();
  if (GtkWidget* holder = gtk_widget_get_parent(widget); holder && GTK_IS_FIXED(holder)) {
    gtk_fixed_remove(GTK_FIXED(holder), widget);
  }
  // Forgetting the holder makes applyGeometry() set the transform again, even if the box returns
  // to the same one.
  child.placedIn_ = nullptr;
}

// Moves the box into this view's layer if needed and orders it by children_. Without a layer only
// the list has changed, and replaceChildren() can place the boxes later.
void GtkNativeView::restack(GtkNativeView& child) {
  GtkWidget* fixed = layer();
  if (!fixed) {
    return;
  }
  GtkWidget* widget = child.box_.get();
  if (gtk_widget_get_parent(widget) != fixed) {
    detach(child);
    gtk_fixed_put(GTK_FIXED(fixed), widget, 0, 0);
  }
  const auto position = std::find(children_.begin(), children_.end(), &child);
  // Reordering within the layer keeps the widget realized, so a web view's
  // page stays as it is.
  GtkWidget* below = position == children_.begin() ? content_.get() : (*(position - 1))->box_.get();
  // A null below puts the box at the bottom. Otherwise below must already be in this layer.
  gtk_widget_insert_after(widget, fixed, below);
  child.applyGeometry();
}

void GtkNativeView::replaceChildren() {
  // Going from back to front means each box finds the one below it already in place.
  for (GtkNativeView* child : children_) {
    restack(*child);
  }
}

void GtkNativeView::applyGeometry() {
  if (!box_) {
    return;
  }
  const int width = std::max(0, toPixels(frame_.width));
  const int height = std::max(0, toPixels(frame_.height));
  gtk_widget_set_size_request(box_.get(), width, height);
  if (content_) {
    gtk_widget_set_size_request(content_.get(), width, height);
  }
  clipBoxShowChild(box_.get(), !hidden_);
  gtk_widget_set_opacity(box_.get(), opacity_);
  GtkWidget* holder = gtk_widget_get_parent(box_.get());
  // A new child transform makes the whole window measure and lay out all its
  // views again, web views included; views are often placed again exactly
  // where they stand.
  if (holder && GTK_IS_FIXED(holder) &&
      (placedIn_ != holder || placedFrame_ != frame_ || placedTransform_ != transform_)) {
    // Reached when the holder, frame or transform changed. Size counts too, because the centre
    // used by placement() depends on it.
    GskTransform* transform = placement(frame_, transform_);
    gtk_fixed_set_child_transform(GTK_FIXED(holder), box_.get(), transform);
    // The GtkFixed keeps its own reference.
    gsk_transform_unref(transform);
    placedIn_ = holder;
    placedFrame_ = frame_;
    placedTransform_ = transform_;
  }
}

void GtkNativeView::setFrame(const Rect& frame) {
  frame_ = frame;
  applyGeometry();
}

void GtkNativeView::setHidden(bool hidden) {
  hidden_ = hidden;
  applyGeometry();
}

void GtkNativeView::setTransform(const Transform3D& transform) {
  transform_ = transform;
  applyGeometry();
}

void GtkNativeView::setOpacity(double opacity) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  applyGeometry();
}

}  // namespace corvane::platform::gtk
