#pragma once

#include <memory>
#include <string>

#include "browser/BViewNode.h"
#include "platform/DeviceProfile.h"

namespace corvane {

// Kinds of toast.
enum ToastKind { kToastText = 0, kToastActivity = 1 };

// A small translucent box with one or two lines of white text, and for kind
// 1 a spinning activity indicator above them, at one of nine places of a
// window. Any other kind shows nothing.
class BToastView : public BViewNode {
 public:
  // Where a toast sits at place 1 to 9 (row by row from the top-left) in a
  // window of `width` × `height` points.
  static platform::Rect viewRectWithPos(int pos, double width, double height,
                                        platform::DeviceIdiom idiom);

  BToastView(BViewHost& host, const platform::Rect& frame, int kind, int pos,
             platform::DeviceIdiom idiom);
  ~BToastView() override;

  void setText(const std::string& text);
  // Places the indicator and the text for the view's current bounds.
  void setSubviewsFrame();
  void layoutSubviews() override { setSubviewsFrame(); }

  int mPos;

 private:
  double bandHeight() const;
  double fontSize() const;

  int kind_;
  platform::DeviceIdiom idiom_;
  std::string text_;
  std::unique_ptr<BViewNode> mIndicatorView;
  std::unique_ptr<BViewNode> mTextView;
};

}  // namespace corvane
