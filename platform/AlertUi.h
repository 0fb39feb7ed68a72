#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// Names one alert or sheet put on the screen, so that its owner can take
// away its own and leave a later one alone. Never 0.
using AlertId = std::uint64_t;

// The engine's modal alerts, drawn over its window: a box with a title, a
// message and buttons (optionally a one-line text field), or a sheet of
// buttons rising from the bottom of the window. A screen that draws them
// shows one at a time: showing another replaces it, and the replaced one's
// choice is never reported. The platform hands the engine such a screen
// behind an AlertQueue, so that alerts wait their turn instead. Every kind
// goes away before its choice is reported.
class AlertUi {
 public:
  using Choice = std::function<void(size_t index)>;
  using PromptChoice = std::function<void(size_t index, const std::string& text)>;

  virtual ~AlertUi() = default;

  // An alert with a row of buttons, the first on the left. `onChoice`
  // receives the index of the button the user picked.
  virtual AlertId show(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, Choice onChoice) = 0;
  // The same alert with a text field under the message, showing
  // `placeholder` while empty. `onChoice` also receives the field's text.
  virtual AlertId prompt(const std::string& title, const std::string& message,
                         const std::string& placeholder, const std::vector<std::string>& buttons,
                         PromptChoice onChoice) = 0;
  // A sheet with `buttons` (indices 0 to n-1 from the top) and, set apart
  // below them, the cancel button `cancel` (index n).
  virtual AlertId actionSheet(const std::string& title, const std::string& cancel,
                              const std::vector<std::string>& buttons, Choice onChoice) = 0;
  // Takes alert `id` away without reporting a choice, when it is still up.
  virtual void dismiss(AlertId id) = 0;
};

}  // namespace corvane::platform
