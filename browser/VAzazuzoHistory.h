#pragma once

#include <optional>
#include <vector>

#include "browser/VAzazuzoHistoryEntry.h"

namespace corvane {

// The engine-side history of a window whose widget's pages are encrypted:
// the web view cannot go back to a page it was given as text.
class VAzazuzoHistory {
 public:
  VAzazuzoHistory() { clean(); }

  // Going somewhere new discards the forward entries.
  void addHisEntry(VAzazuzoHistoryEntry entry);
  // step -1 previous, 0 current, 1 next; none for any other step or when
  // there is no such entry.
  std::optional<VAzazuzoHistoryEntry> hisEntryByStep(int step) const;
  // An empty history (index -1) answers yes; going back then finds nothing.
  bool canGoBack() const { return mCurIndex != 0; }
  bool canGoForward() const { return static_cast<int>(mHisEntryArray.size()) != mCurIndex + 1; }
  void goBack();
  void goForward();
  void clean();

  int curIndex() const { return mCurIndex; }
  size_t count() const { return mHisEntryArray.size(); }

 private:
  std::vector<VAzazuzoHistoryEntry> mHisEntryArray;
  int mCurIndex = -1;
};

}  // namespace corvane
