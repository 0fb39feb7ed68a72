#include "platform/BackgroundWork.h"

#include <thread>

namespace corvane::platform {

namespace {

class ThreadWork final : public Work {
 public:
  explicit ThreadWork(std::function<void(std::stop_token)> work) : thread_(std::move(work)) {}

 private:
  // Destroying a std::jthread requests the stop and joins.
  std::jthread thread_;
};

}  // namespace

std::unique_ptr<Work> ThreadBackgroundWork::start(std::function<void(std::stop_token)> work) {
  return std::make_unique<ThreadWork>(std::move(work));
}

}  // namespace corvane::platform
