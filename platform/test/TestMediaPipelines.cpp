/*
 * Starting a pipeline creates one record shared by two holders: the `started` list, which the test
 * reads, and the returned object, which the engine drives. Input is appended to the record, and
 * destroying the object marks it stopped. The record itself stays in the list, so a test can
 * inspect it afterwards.
 */
#include "platform/test/TestMediaPipelines.h"

namespace corvane::platform::test {

namespace {

class Pipeline final : public MediaPipeline {
 public:
  explicit Pipeline(std::shared_ptr<TestMediaPipelines::Running> running)
      : running_(std::move(running)) {}
  ~Pipeline() override {
    running_->stopped = true;
    // The record outlives this object, so its events are reset here to let go of what they hold.
    running_->events = {};
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  void push(std::vector<std::uint8_t> bytes) override {
    running_->fed.insert(running_->fed.end(), bytes.begin(), bytes.end());
  }
  void endOfInput() override { running_->inputEnded = true; }
  void finish() override { running_->finished = true; }

 private:
  std::shared_ptr<TestMediaPipelines::Running> running_;
};

}  // namespace

std::unique_ptr<MediaPipeline> TestMediaPipelines::start(const std::string& description,
                                                         MediaEvents events, std::string& why) {
  // The empty check matters: an empty text is found in every description and would refuse them
  // all.
  if (!refuse.empty() && description.find(refuse) != std::string::npos) {
    why = "no element for " + refuse;
    return nullptr;
  }
  auto running = std::make_shared<Running>();
  running->description = description;
  running->events = std::move(events);
  started.push_back(running);
  return std::make_unique<Pipeline>(running);
}

TestMediaPipelines::Running* TestMediaPipelines::current() const {
  for (auto it = started.rbegin(); it != started.rend(); ++it) {
    if (!(*it)->stopped) {
      return it->get();
    }
  }
  return nullptr;
}

}  // namespace corvane::platform::test
