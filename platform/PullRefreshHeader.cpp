/*
 * Turns scroll offsets and the end of a drag into the header's state and the inset above the
 * content. scrolled() arms or disarms the refresh, released() starts it, and the header then stays
 * in Loading until finished() is called.
 */
#include "platform/PullRefreshHeader.h"

#include <algorithm>
#include <cstdio>

namespace corvane::platform {

void PullRefreshHeader::setState(State state) {
  if (state == state_)
    return;
  state_ = state;
  // The new state is stored first, so a listener that reads state() sees it.
  if (onStateChange)
    onStateChange(state_);
}

void PullRefreshHeader::scrolled(double offset) {
  if (state_ == State::Loading) {
    // While loading, the inset follows the content up to its cap: offset -80 gives 60, -20 gives
    // 20, 10 gives 0.
    topInset_ = std::min(std::max(-offset, 0.0), kLoadingInset);
    return;
  }
  if (state_ == State::Pulling && offset > -kTrigger && offset < 0) {
    setState(State::Normal);
  } else if (state_ == State::Normal && offset < -kTrigger) {
    setState(State::Pulling);
  }
  topInset_ = 0.0;
}

bool PullRefreshHeader::released(double offset) {
  if (state_ == State::Loading || offset > -kTrigger)
    return false;
  // Set before the state changes, so the listener already reads the loading inset.
  topInset_ = kLoadingInset;
  setState(State::Loading);
  return true;
}

void PullRefreshHeader::finished() {
  topInset_ = 0.0;
  setState(State::Normal);
}

const char* PullRefreshHeader::statusText() const {
  switch (state_) {
    case State::Pulling:
      return "释放刷新...";
    case State::Loading:
      return "正在加载...";
    case State::Normal:
      break;
  }
  return "下拉刷新...";
}

std::string lastUpdatedText(const std::tm& when) {
  // Hours 0 and 12 both show as 12; 13 shows as 01 with PM.
  const int hour = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%s", when.tm_mon + 1, when.tm_mday,
                when.tm_year + 1900, hour, when.tm_min, when.tm_hour < 12 ? "AM" : "PM");
  return std::string("上次更新时间: ") + text;
}

}  // namespace corvane::platform
