/*
 * A GTK widget that holds one child, asks for no space on that child's account, and cuts off
 * whatever does not fit. Its size comes from the request made in clipBoxNew() and the parent's
 * allocation. Each allocation is reported to an optional callback, then passed on to the child,
 * enlarged where the child's minimum needs it.
 */
#include "platform/gtk/ClipBox.h"

#include <algorithm>

G_BEGIN_DECLS
#define CORVANE_TYPE_CLIP_BOX (corvane_clip_box_get_type())
G_DECLARE_FINAL_TYPE(CorvaneClipBox, corvane_clip_box, CORVANE, CLIP_BOX, GtkWidget)
G_END_DECLS

struct _CorvaneClipBox {
  GtkWidget parent_instance;
  GtkWidget* child;
  corvane::platform::gtk::ClipBoxAllocated allocated;
  gpointer allocatedData;
};

G_DEFINE_FINAL_TYPE(CorvaneClipBox, corvane_clip_box, GTK_TYPE_WIDGET)

namespace {

void clipBoxMeasure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural,
                    int* minimumBaseline, int* naturalBaseline) {
  // Only the size request counts; the child's size never reaches the window.
  *minimum = 0;
  *natural = 0;
  *minimumBaseline = -1;
  *naturalBaseline = -1;
}

void clipBoxSizeAllocate(GtkWidget* widget, int width, int height, int) {
  CorvaneClipBox* self = CORVANE_CLIP_BOX(widget);
  if (self->allocated != nullptr) {
    // Reported before the child is read, so it also fires for an empty box, and a child replaced
    // by the callback is the one allocated below.
    self->allocated(width, height, self->allocatedData);
  }
  GtkWidget* child = self->child;
  if (!child) {
    return;
  }
  int childWidth = 0;
  int childHeight = 0;
  gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &childWidth, nullptr, nullptr, nullptr);
  gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &childHeight, nullptr, nullptr, nullptr);
  // GTK expects no allocation below a widget's minimum. In a 200x100 box, a child with minimums
  // 260 and 80 gets 260x100, and the hidden overflow cuts the extra 60.
  gtk_widget_allocate(child, std::max(width, childWidth), std::max(height, childHeight), -1,
                      nullptr);
}

void clipBoxDispose(GObject* object) {
  // Dispose can run more than once; the cleared pointer makes a second pass skip the child.
  g_clear_pointer(&CORVANE_CLIP_BOX(object)->child, gtk_widget_unparent);
  G_OBJECT_CLASS(corvane_clip_box_parent_class)->dispose(object);
}

}  // namespace

static void corvane_clip_box_class_init(CorvaneClipBoxClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = clipBoxDispose;
  GTK_WIDGET_CLASS(klass)->measure = clipBoxMeasure;
  GTK_WIDGET_CLASS(klass)->size_allocate = clipBoxSizeAllocate;
}

static void corvane_clip_box_init(CorvaneClipBox* box) {
  gtk_widget_set_overflow(GTK_WIDGET(box), GTK_OVERFLOW_HIDDEN);
}

namespace corvane::platform::gtk {

GtkWidget* clipBoxNew(int width, int height) {
  GtkWidget* box = GTK_WIDGET(g_object_new(CORVANE_TYPE_CLIP_BOX, nullptr));
  gtk_widget_set_size_request(box, width, height);
  return box;
}

void clipBoxSetChild(GtkWidget* box, GtkWidget* child) {
  CorvaneClipBox* self = CORVANE_CLIP_BOX(box);
  // Unparenting drops the box's hold on the old child; a null `child` then leaves the box empty.
  g_clear_pointer(&self->child, gtk_widget_unparent);
  if (child) {
    self->child = child;
    gtk_widget_set_parent(child, box);
  }
}

void clipBoxShowChild(GtkWidget* box, bool shown) {
  CorvaneClipBox* self = CORVANE_CLIP_BOX(box);
  // An unmapped child still gets its allocation from the box; the box
  // itself lets input through while it shows nothing. Mapping the child
  // again does not redraw the box by itself.
  if (self->child && gtk_widget_get_child_visible(self->child) != shown) {
    gtk_widget_set_child_visible(self->child, shown);
    gtk_widget_queue_draw(box);
  }
  gtk_widget_set_can_target(box, shown);
}

void clipBoxOnAllocate(GtkWidget* box, ClipBoxAllocated allocated, gpointer data) {
  CorvaneClipBox* self = CORVANE_CLIP_BOX(box);
  // There is one slot: a later call replaces the earlier callback, and null turns reporting off.
  // `data` is not freed here and must stay valid while the callback is set.
  self->allocated = allocated;
  self->allocatedData = data;
}

}  // namespace corvane::platform::gtk
