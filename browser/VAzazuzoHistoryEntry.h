#pragma once

#include <string>

namespace corvane {

// One page of a protected widget's own history.
struct VAzazuzoHistoryEntry {
  VAzazuzoHistoryEntry(std::string url, bool isObf) : mUrl(std::move(url)), mIsObf(isObf) {}

  std::string mUrl;
  // The page is an encrypted file that is decrypted before it is shown.
  bool mIsObf = false;
};

}  // namespace corvane
