/*
 * Stores the two callbacks that the root view calls for its layer and bounds.
 */
#include "platform/gtk/GtkRootView.h"

namespace corvane::platform::gtk {

GtkRootView::GtkRootView(std::function<GtkWidget*()> layer, std::function<Rect()> bounds)
    : GtkNativeView(RootTag{}), layer_(std::move(layer)), bounds_(std::move(bounds)) {}

}  // namespace corvane::platform::gtk
