#pragma once

#include <cstddef>
#include <functional>

#include "platform/FileExplorerUi.h"

namespace corvane::platform::test {

// A file browser without a screen. It keeps the listing the engine last
// showed and lets a test play the user: tapping an entry, the way up, or
// cancel.
class TestFileExplorer final : public FileExplorerUi {
 public:
  void show(const Listing& listing, std::function<void(size_t index)> onOpen,
            std::function<void()> onUp, std::function<void()> onCancel) override;
  void close() override;

  bool isShown() const { return shown_; }
  const Listing& listing() const { return listing_; }
  int showCount() const { return showCount_; }
  int closeCount() const { return closeCount_; }

  // The user's actions; each does nothing while the browser is not shown.
  void tapEntry(size_t index);
  void tapUp();
  // The cancel button: the engine is told and dismisses the browser.
  void tapCancel();

 private:
  Listing listing_;
  std::function<void(size_t)> onOpen_;
  std::function<void()> onUp_;
  std::function<void()> onCancel_;
  bool shown_ = false;
  int showCount_ = 0;
  int closeCount_ = 0;
};

}  // namespace corvane::platform::test
