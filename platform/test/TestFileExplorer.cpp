#include "platform/test/TestFileExplorer.h"

#include <utility>

namespace corvane::platform::test {

void TestFileExplorer::show(const Listing& listing, std::function<void(size_t index)> onOpen,
                            std::function<void()> onUp, std::function<void()> onCancel) {
  listing_ = listing;
  onOpen_ = std::move(onOpen);
  onUp_ = std::move(onUp);
  onCancel_ = std::move(onCancel);
  shown_ = true;
  ++showCount_;
}

void TestFileExplorer::close() {
  if (shown_) {
    ++closeCount_;
  }
  shown_ = false;
}

// Each action runs a copy of the callback: the engine may show or close the
// browser from inside it, which replaces the stored one.
void TestFileExplorer::tapEntry(size_t index) {
  if (shown_ && onOpen_) {
    auto onOpen = onOpen_;
    onOpen(index);
  }
}

void TestFileExplorer::tapUp() {
  if (shown_ && onUp_) {
    auto onUp = onUp_;
    onUp();
  }
}

void TestFileExplorer::tapCancel() {
  if (shown_ && onCancel_) {
    auto onCancel = onCancel_;
    onCancel();
  }
}

}  // namespace corvane::platform::test
