#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AlertUi.h"
#include "platform/NativeWindow.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkEventController GtkEventController;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The engine's alerts in GTK: a dimmed backdrop over the whole window, which
// keeps the pointer away from the pages, with the alert box or the action
// sheet placed on it as AlertLayout and SheetLayout say. While one is up the
// keyboard stays inside it: Tab and Shift+Tab move between its field and
// buttons, Enter presses the focused button (in a prompt's field, the first
// button), and Escape presses the last button of an alert (where pages and
// the engine put "Cancel") or the cancel button of a sheet.
class GtkAlert final : public AlertUi {
 public:
  explicit GtkAlert(GtkNativeWindow& window) : window_(window) {}
  ~GtkAlert() override;
  GtkAlert(const GtkAlert&) = delete;
  GtkAlert& operator=(const GtkAlert&) = delete;

  AlertId show(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons, Choice onChoice) override;
  AlertId prompt(const std::string& title, const std::string& message,
                 const std::string& placeholder, const std::vector<std::string>& buttons,
                 PromptChoice onChoice) override;
  AlertId actionSheet(const std::string& title, const std::string& cancel,
                      const std::vector<std::string>& buttons, Choice onChoice) override;
  void dismiss(AlertId id) override;

 private:
  struct Signals;

  AlertId showBox(const std::string& title, const std::string& message,
                  const std::string* placeholder, const std::vector<std::string>& buttons,
                  PromptChoice onChoice);
  // Puts the backdrop on top of the window and starts taking its keys.
  GtkWidget* beginBackdrop(PromptChoice onChoice, size_t escapeIndex);
  GtkWidget* addButton(GtkWidget* backdrop, const std::string& label, size_t index,
                       const Rect& frame);
  void finishShowing(GtkWidget* focus);
  void dismissCurrent();
  void choose(size_t index);
  void moveFocus(int step);

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> backdrop_;
  GtkWidget* field_ = nullptr;  // owned by the backdrop
  std::vector<GtkWidget*> focusOrder_;
  GtkEventController* keys_ = nullptr;  // owned by the GTK window while set
  PromptChoice onChoice_;
  size_t escapeIndex_ = 0;
  AlertId lastId_ = 0;
  AlertId currentId_ = 0;
};

}  // namespace corvane::platform::gtk
