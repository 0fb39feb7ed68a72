#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// A modal alert drawn by the engine over its window: a title, a message and
// one row of buttons, the first on the left.
class AlertUi {
 public:
  virtual ~AlertUi() = default;

  // Shows the alert. Once the user picks a button the alert goes away and
  // `onChoice` is called with that button's index. A second alert shown
  // while one is up replaces it; the first one's choice is never reported.
  virtual void show(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons,
                    std::function<void(size_t index)> onChoice) = 0;
};

}  // namespace corvane::platform
