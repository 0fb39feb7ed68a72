#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// A modal file browser drawn by the engine. The engine decides what the
// browser lists; the platform draws it and reports the user's actions.
class FileExplorerUi {
 public:
  virtual ~FileExplorerUi() = default;

  struct Entry {
    std::string name;
    bool isFolder = false;
    std::string iconName;  // a bundle image name chosen by the engine
    std::string sizeText;  // files only, as the engine formats it; empty otherwise
    std::string dateText;  // files only: the creation date; empty otherwise
  };
  struct Listing {
    std::string title;
    std::vector<Entry> entries;
    bool canGoUp = false;
  };
  // Shows or refreshes the browser. `onOpen(index)` is called when the user
  // picks an entry, `onUp()` for the way up, `onCancel()` when the browser is
  // dismissed. Calling show() again replaces the listing.
  virtual void show(const Listing& listing, std::function<void(size_t index)> onOpen,
                    std::function<void()> onUp, std::function<void()> onCancel) = 0;
  virtual void close() = 0;
};

}  // namespace corvane::platform
