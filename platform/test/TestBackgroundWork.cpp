#include "platform/test/TestBackgroundWork.h"

namespace corvane::platform::test {

namespace {

// Dropping the handle of work that has not run takes it off the queue.
class QueuedWork final : public Work {
 public:
  explicit QueuedWork(std::function<void()> drop) : drop_(std::move(drop)) {}
  ~QueuedWork() override { drop_(); }

 private:
  std::function<void()> drop_;
};

}  // namespace

TestBackgroundWork::~TestBackgroundWork() {
  state_->queued = nullptr;
}

std::unique_ptr<Work> TestBackgroundWork::start(std::function<void(std::stop_token)> work) {
  const std::uint64_t id = nextId_++;
  queued_[id] = std::move(work);
  std::weak_ptr<State> weak = state_;
  return std::make_unique<QueuedWork>([weak, id] {
    if (auto state = weak.lock(); state && state->queued) {
      state->queued->erase(id);
    }
  });
}

int TestBackgroundWork::runQueued() {
  int ran = 0;
  while (!queued_.empty()) {
    auto first = queued_.begin();
    auto work = std::move(first->second);
    queued_.erase(first);
    // Work that runs here is never asked to stop: its handle can only be
    // dropped once it has returned.
    work(std::stop_token());
    ++ran;
  }
  return ran;
}

}  // namespace corvane::platform::test
