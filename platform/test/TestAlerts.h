#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/AlertUi.h"

namespace corvane::platform::test {

// Alerts that wait for the test to answer them in the user's place.
class TestAlerts final : public AlertUi {
 public:
  enum class Kind { Alert, Prompt, ActionSheet };

  struct Shown {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    Kind kind = Kind::Alert;
    // A prompt's placeholder.
    std::string placeholder;
    // An action sheet's cancel button, which follows `buttons`.
    std::string cancel;
  };

  AlertId show(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons, Choice onChoice) override {
    return put(Shown{title, message, buttons, Kind::Alert, {}, {}},
               [onChoice = std::move(onChoice)](size_t index, const std::string&) {
                 if (onChoice) {
                   onChoice(index);
                 }
               });
  }

  AlertId prompt(const std::string& title, const std::string& message,
                 const std::string& placeholder, const std::vector<std::string>& buttons,
                 PromptChoice onChoice) override {
    return put(Shown{title, message, buttons, Kind::Prompt, placeholder, {}}, std::move(onChoice));
  }

  AlertId actionSheet(const std::string& title, const std::string& cancel,
                      const std::vector<std::string>& buttons, Choice onChoice) override {
    return put(Shown{title, {}, buttons, Kind::ActionSheet, {}, cancel},
               [onChoice = std::move(onChoice)](size_t index, const std::string&) {
                 if (onChoice) {
                   onChoice(index);
                 }
               });
  }

  void dismiss(AlertId id) override {
    if (current && id == currentId_) {
      current.reset();
      onChoice_ = nullptr;
    }
  }

  // Picks a button of the alert that is up, as the user would; `typed` is
  // what the user typed into a prompt's field.
  void choose(size_t index, const std::string& typed = {}) {
    current.reset();
    auto onChoice = std::move(onChoice_);
    onChoice_ = nullptr;
    if (onChoice) {
      onChoice(index, typed);
    }
  }

  std::optional<Shown> current;

 private:
  AlertId put(Shown shown, PromptChoice onChoice) {
    current = std::move(shown);
    onChoice_ = std::move(onChoice);
    return currentId_ = ++lastId_;
  }

  PromptChoice onChoice_;
  AlertId lastId_ = 0;
  AlertId currentId_ = 0;
};

}  // namespace corvane::platform::test
