#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace corvane::platform {

// One piece of work started away from the main loop. Destroying it asks
// the work to stop and waits until it has returned; work that has not
// started yet never starts. Whoever owns it can therefore free what the
// work borrows right after.
class Work {
 public:
  virtual ~Work() = default;
};

// Runs slow work (unpacking archives, packing files) off the main loop, so
// that windows keep drawing and pages keep running meanwhile. The work
// touches only its own data and hands its result back with
// MainLoop::post().
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;

  // Starts `work`; its token reports when the returned handle is destroyed,
  // and long work looks at it between steps.
  virtual std::unique_ptr<Work> start(std::function<void(std::stop_token)> work) = 0;
};

// The real thing: one thread for each piece of work.
class ThreadBackgroundWork final : public BackgroundWork {
 public:
  std::unique_ptr<Work> start(std::function<void(std::stop_token)> work) override;
};

}  // namespace corvane::platform
