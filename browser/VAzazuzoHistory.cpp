/*
 * Keeps a protected widget's visited pages in one list with a cursor: adding a page cuts the list
 * after the cursor, stepping moves the cursor alone, and a lookup hands back a copy without moving
 * it.
 */
#include "browser/VAzazuzoHistory.h"

namespace corvane {

void VAzazuzoHistory::addHisEntry(VAzazuzoHistoryEntry entry) {
  // With A, B, C and the cursor on A, adding D gives A, D, B, C and then A, D.
  ++mCurIndex;
  const auto at = static_cast<std::ptrdiff_t>(mCurIndex);
  mHisEntryArray.insert(mHisEntryArray.begin() + at, std::move(entry));
  mHisEntryArray.erase(mHisEntryArray.begin() + at + 1, mHisEntryArray.end());
}

std::optional<VAzazuzoHistoryEntry> VAzazuzoHistory::hisEntryByStep(int step) const {
  const int count = static_cast<int>(mHisEntryArray.size());
  if (count == 0) {
    return std::nullopt;
  }
  int index = -1;
  if (step == 0) {
    index = mCurIndex;
  } else if (step == 1 && mCurIndex + 1 < count) {
    index = mCurIndex + 1;
  } else if (step == -1 && mCurIndex >= 1) {
    index = mCurIndex - 1;
  }
  if (index < 0 || index >= count) {
    return std::nullopt;
  }
  return mHisEntryArray[static_cast<size_t>(index)];
}

void VAzazuzoHistory::goBack() {
  if (mCurIndex > 0) {
    --mCurIndex;
  }
}

void VAzazuzoHistory::goForward() {
  if (mCurIndex + 1 < static_cast<int>(mHisEntryArray.size())) {
    ++mCurIndex;
  }
}

void VAzazuzoHistory::clean() {
  mHisEntryArray.clear();
  mHisEntryArray.reserve(20);
  mCurIndex = -1;
}

}  // namespace corvane
