#pragma once

#include <memory>
#include <string>

#include "browser/BViewNode.h"
#include "platform/DeviceProfile.h"

namespace corvane {

// The red strip that lies over the status bar with one line of notice text.
class BStatusBarWindow : public BViewNode {
 public:
  // `orientation` is the status bar's orientation at creation.
  BStatusBarWindow(BViewHost& host, const platform::Rect& frame, const std::string& text,
                   int orientation, platform::DeviceIdiom idiom);
  ~BStatusBarWindow() override;

  void setNotifyText(const std::string& text);
  const std::string& notifyText() const { return text_; }
  void layoutSubviews() override;

  const int mInitOrientation;

 private:
  platform::DeviceIdiom idiom_;
  std::string text_;
  std::unique_ptr<BViewNode> mTextView;
};

}  // namespace corvane
