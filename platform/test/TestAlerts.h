#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/AlertUi.h"

namespace corvane::platform::test {

// Alerts that wait for the test to answer them in the user's place.
class TestAlerts final : public AlertUi {
 public:
  struct Shown {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
  };

  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons,
            std::function<void(size_t index)> onChoice) override {
    current = Shown{title, message, buttons};
    onChoice_ = std::move(onChoice);
  }

  // Picks a button of the alert that is up, as the user would.
  void choose(size_t index) {
    current.reset();
    auto onChoice = std::move(onChoice_);
    onChoice_ = nullptr;
    if (onChoice) {
      onChoice(index);
    }
  }

  std::optional<Shown> current;

 private:
  std::function<void(size_t)> onChoice_;
};

}  // namespace corvane::platform::test
