#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "app/EngineSetup.h"

namespace corvane {

// One engine per home folder: an exclusive lock on "Library/engine.lock",
// held for as long as this object lives (in the engine, the whole process).
// The registry, the settings and the web data of a home are not made for
// two writers. The lock goes with the process, however it ends, and is not
// passed on to the processes the engine starts.
class HomeLock {
 public:
  static constexpr const char* kLockFile = "engine.lock";

  // Takes the lock of `home`, whose "Library" folder must exist; an error
  // naming the home when another engine holds it or it cannot be taken.
  static std::variant<HomeLock, SetupError> acquire(const std::filesystem::path& home);

  ~HomeLock();
  HomeLock(HomeLock&& other) noexcept;
  HomeLock& operator=(HomeLock&& other) noexcept;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  explicit HomeLock(int descriptor) : descriptor_(descriptor) {}
  void release();

  int descriptor_ = -1;
};

}  // namespace corvane
