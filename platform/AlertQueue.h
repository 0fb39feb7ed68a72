#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/AlertUi.h"

namespace corvane::platform {

// Puts alerts on a screen that shows one at a time, in the order they were
// asked for. An alert asked for while another is up waits until that one is
// answered or taken away; no alert ever replaces another, so every alert that
// is shown is answered exactly once unless its owner takes it away.
class AlertQueue final : public AlertUi {
 public:
  // `screen` draws one alert at a time and outlives the queue.
  explicit AlertQueue(AlertUi& screen) : screen_(screen) {}
  ~AlertQueue() override;
  AlertQueue(const AlertQueue&) = delete;
  AlertQueue& operator=(const AlertQueue&) = delete;

  AlertId show(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons, Choice onChoice) override;
  AlertId prompt(const std::string& title, const std::string& message,
                 const std::string& placeholder, const std::vector<std::string>& buttons,
                 PromptChoice onChoice) override;
  AlertId actionSheet(const std::string& title, const std::string& cancel,
                      const std::vector<std::string>& buttons, Choice onChoice) override;
  // Takes alert `id` away without an answer, whether it is up or waiting;
  // the next waiting one then comes up.
  void dismiss(AlertId id) override;

  // How many alerts wait behind the one that is up.
  size_t waiting() const { return waiting_.size(); }

 private:
  // Puts the alert on the screen and returns the screen's name for it; the
  // screen reports the choice to the given function.
  using Present = std::function<AlertId(PromptChoice)>;

  struct Entry {
    AlertId id = 0;
    Present present;
    PromptChoice onChoice;
  };

  AlertId enqueue(Present present, PromptChoice onChoice);
  void showNext();
  void answer(AlertId id, size_t index, const std::string& text);

  AlertUi& screen_;
  std::deque<Entry> waiting_;
  // The alert that is up: its id is 0 when none is.
  Entry up_;
  AlertId upOnScreen_ = 0;
  AlertId lastId_ = 0;
};

}  // namespace corvane::platform
