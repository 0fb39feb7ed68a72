#pragma once

#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

// Where views outside the window's view tree wait: a new window's page that
// loads before the window comes in, a view in the reuse pool. They are laid
// out there at their frames, so a page measures the size it will show at,
// but nothing there is drawn or reached by input.
class Offstage {
 public:
  Offstage();
  ~Offstage();
  Offstage(const Offstage&) = delete;
  Offstage& operator=(const Offstage&) = delete;

  // The widget to put in the window; it shows nothing and takes no room.
  GtkWidget* widget() const { return box_.get(); }
  // The layer (a GtkFixed) of the latest offstage still alive; null when
  // there is none, as in programs without a window.
  static GtkWidget* currentLayer();

 private:
  GObjectPtr<GtkWidget> box_;
  GtkWidget* layer_ = nullptr;  // owned by box_
};

}  // namespace corvane::platform::gtk
