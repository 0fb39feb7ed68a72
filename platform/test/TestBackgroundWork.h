#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>

#include "platform/BackgroundWork.h"

namespace corvane::platform::test {

// Background work that runs only when a test says so, on the test's own
// thread, so that a test can look at everything before, between and after
// the steps: started, run, answered on the main loop.
class TestBackgroundWork final : public BackgroundWork {
 public:
  TestBackgroundWork() = default;
  ~TestBackgroundWork() override;

  std::unique_ptr<Work> start(std::function<void(std::stop_token)> work) override;

  // Runs the work started and not yet dropped, in start order, including
  // work started while it runs. Returns how many pieces ran.
  int runQueued();
  size_t queuedCount() const { return queued_.size(); }

 private:
  using Queue = std::map<std::uint64_t, std::function<void(std::stop_token)>>;
  // Shared with the handles, which may outlive this object.
  struct State {
    Queue* queued = nullptr;
  };

  Queue queued_;
  std::shared_ptr<State> state_ = std::make_shared<State>(State{&queued_});
  std::uint64_t nextId_ = 1;
};

}  // namespace corvane::platform::test
