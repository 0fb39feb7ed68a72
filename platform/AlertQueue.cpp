/*
 * Feeds alerts one by one to a screen that would otherwise replace one with the next. Each request
 * is stored as a closure that can draw it later, and the oldest is drawn when nothing is up. An
 * answer or a dismissal clears up_ and brings up the next. Callers hold the queue's ids;
 * upOnScreen_ holds the screen's own id for the same alert.
 */
#include "platform/AlertQueue.h"

#include <algorithm>
#include <utility>

namespace corvane::platform {

namespace {

// The wrapper itself is never empty, so a null onChoice has to be caught inside it.
AlertUi::PromptChoice withoutText(AlertUi::Choice onChoice) {
  return [onChoice = std::move(onChoice)](size_t index, const std::string&) {
    if (onChoice) {
      onChoice(index);
    }
  };
}

}  // namespace

AlertQueue::~AlertQueue() {
  // The screen may outlive the queue; its alert must not answer into it.
  if (up_.id != 0) {
    screen_.dismiss(upOnScreen_);
  }
}

AlertId AlertQueue::show(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons, Choice onChoice) {
  // The texts are captured by copy because the alert may be drawn long after this call returned.
  return enqueue(
      [this, title, message, buttons](PromptChoice done) {
        return screen_.show(title, message, buttons,
                            [done = std::move(done)](size_t index) { done(index, {}); });
      },
      withoutText(std::move(onChoice)));
}

AlertId AlertQueue::prompt(const std::string& title, const std::string& message,
                           const std::string& placeholder, const std::vector<std::string>& buttons,
                           PromptChoice onChoice) {
  return enqueue(
      [this, title, message, placeholder, buttons](PromptChoice done) {
        return screen_.prompt(title, message, placeholder, buttons, std::move(done));
      },
      std::move(onChoice));
}

AlertId AlertQueue::actionSheet(const std::string& title, const std::string& cancel,
                                const std::vector<std::string>& buttons, Choice onChoice) {
  return enqueue(
      [this, title, cancel, buttons](PromptChoice done) {
        return screen_.actionSheet(title, cancel, buttons,
                                   [done = std::move(done)](size_t index) { done(index, {}); });
      },
      withoutText(std::move(onChoice)));
}

AlertId AlertQueue::enqueue(Present present, PromptChoice onChoice) {
  const AlertId id = ++lastId_;
  waiting_.push_back(Entry{id, std::move(present), std::move(onChoice)});
  if (up_.id == 0) {
    showNext();
  }
  return id;
}

void AlertQueue::showNext() {
  if (waiting_.empty()) {
    return;
  }
  up_ = std::move(waiting_.front());
  waiting_.pop_front();
  const AlertId id = up_.id;
  // The callback carries the queue's id, since the screen's is not known until present returns.
  upOnScreen_ =
      up_.present([this, id](size_t index, const std::string& text) { answer(id, index, text); });
}

void AlertQueue::answer(AlertId id, size_t index, const std::string& text) {
  // Ids are not reused, so a late answer to an alert already answered or dismissed stops here.
  if (id != up_.id) {
    return;
  }
  // The next alert comes up before this answer is told: the answer may ask
  // for another alert, which then waits behind those asked for earlier.
  auto onChoice = std::move(up_.onChoice);
  // onChoice was moved out beforehand because this reset and showNext both overwrite up_.
  up_ = {};
  upOnScreen_ = 0;
  showNext();
  if (onChoice) {
    onChoice(index, text);
  }
}

void AlertQueue::dismiss(AlertId id) {
  // While nothing is up, up_.id is also 0 and would match below.
  if (id == 0) {
    return;
  }
  if (id == up_.id) {
    const AlertId onScreen = upOnScreen_;
    // Cleared before the screen is told, so an answer arriving during the dismissal no longer
    // matches.
    up_ = {};
    upOnScreen_ = 0;
    screen_.dismiss(onScreen);
    showNext();
    return;
  }
  // A waiting alert was never drawn, so dropping its entry is enough; an unknown id removes
  // nothing.
  std::erase_if(waiting_, [id](const Entry& entry) { return entry.id == id; });
}

}  // namespace corvane::platform
