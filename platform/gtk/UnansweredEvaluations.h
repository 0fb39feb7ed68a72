#pragma once

#include <memory>
#include <vector>

namespace corvane::platform::gtk {

// Synchronous evaluations that ran out of time and have not been answered
// since. While one of them is unanswered, the web process is taken to be
// stuck in page script.
class UnansweredEvaluations {
 public:
  // `answered` turns true when the late answer arrives.
  void add(std::shared_ptr<const bool> answered) {
    std::erase_if(waiting_, [](const auto& done) { return *done; });
    waiting_.push_back(std::move(answered));
  }
  bool any() const {
    for (const auto& done : waiting_) {
      if (!*done) {
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::shared_ptr<const bool>> waiting_;
};

}  // namespace corvane::platform::gtk
