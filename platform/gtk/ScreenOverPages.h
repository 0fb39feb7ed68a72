#pragma once

#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// Puts `widget` over every view of the window at (x, y): a modal screen.
void putOverPages(GtkNativeWindow& window, GtkWidget* widget, double x, double y);
// Takes a screen put up with putOverPages away again (nothing for null).
void takeOffPages(GtkWidget* widget);
// Runs `action` from the main loop unless `alive`'s owner is gone by then:
// screens answer their owners after the tapped widget's handler returned.
void postUnlessGone(std::weak_ptr<int> alive, std::function<void()> action);
// A black navigation bar as wide as the window with `title` in its middle
// and a button labelled `button` (widget name `name`) on its left;
// `button` receives the button.
GtkWidget* screenBar(int width, const char* title, const char* button, const char* name,
                     GtkWidget** buttonOut);
// Applies the media screens' style sheet once.
void useMediaScreenStyle();

}  // namespace corvane::platform::gtk
