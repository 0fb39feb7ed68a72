#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace corvane::platform {

// The header a pull on the app-center screen uncovers above its content:
// its states, texts and the top inset it keeps while loading, driven by
// the scroll offset (negative: pulled down) and the end of the drag. The
// drawing is the platform's; this is what it draws.
class PullRefreshHeader {
 public:
  enum class State { Pulling = 0, Normal = 1, Loading = 2 };

  // How far a pull must reach (beyond) to refresh when released.
  static constexpr double kTrigger = 65.0;
  // The inset kept above the content while loading.
  static constexpr double kLoadingInset = 60.0;
  // How long the header stays loading after a refresh began (ms).
  static constexpr int kLoadingMs = 3000;

  // The content moved to `offset` while the finger is on it.
  void scrolled(double offset);
  // The finger let go at `offset`: true when that starts a refresh.
  bool released(double offset);
  // The refresh has ended: back to normal.
  void finished();

  State state() const { return state_; }
  double topInset() const { return topInset_; }
  // "释放刷新...", "下拉刷新..." or "正在加载...".
  const char* statusText() const;
  // The arrow points up (half a turn) while releasing would refresh; it
  // is hidden while loading, when the spinner turns instead.
  bool arrowTurned() const { return state_ == State::Pulling; }
  bool arrowShown() const { return state_ != State::Loading; }
  bool spinning() const { return state_ == State::Loading; }

  // Told of every change of state.
  std::function<void(State)> onStateChange;

 private:
  void setState(State state);

  State state_ = State::Normal;
  double topInset_ = 0.0;
};

// "上次更新时间: " with `when` written MM/dd/yyyy hh:mm:AM (12-hour clock).
std::string lastUpdatedText(const std::tm& when);

}  // namespace corvane::platform
