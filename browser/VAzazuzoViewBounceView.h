#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/BViewNode.h"

namespace corvane {

// Edges of a page that can be pulled.
enum BounceEdge { kBounceTop = 0, kBounceBottom = 1 };
// What a full bounce view shows (setStatus).
enum BounceStatus { kBounceRelease = 0, kBouncePull = 1, kBounceLoading = 2 };

// The view in the gap a pulled page opens: a coloured strip and, for a full
// view of an edge, the status text, the arrow, the date label (left empty)
// and an activity indicator, next to the page's edge.
class VAzazuzoViewBounceView : public BViewNode {
 public:
  enum class Content { Plain, Full };

  // `color` in red, green, blue, alpha bytes.
  VAzazuzoViewBounceView(BViewHost& host, const platform::Rect& frame, int type, Content content,
                         const std::array<std::uint8_t, 4>& color);
  ~VAzazuzoViewBounceView() override;

  void setStatus(int status);
  int status() const { return status_; }
  void showActivity(bool on, bool animated);
  void setImageFlipped(bool flipped);
  const std::string& statusText() const { return statusText_; }

  // Where the view lies in the page's content (points from the content's
  // top); the view is placed on the screen for the page's scroll offset.
  double contentY = 0;

  const int mType;

 private:
  void setStatusText(const std::string& text);

  Content content_;
  int status_ = -1;
  // The arrow's turn in half turns.
  double arrowTurn_ = 0;
  std::string statusText_;
  std::unique_ptr<BViewNode> mLastUpdatedLabel;
  std::unique_ptr<BViewNode> mStatusLabel;
  std::unique_ptr<BViewNode> mArrowImage;
  std::unique_ptr<BViewNode> mActivityView;
};

}  // namespace corvane
