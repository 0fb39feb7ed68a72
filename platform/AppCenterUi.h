#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// One icon of the app-center screen.
struct AppTile {
  std::string appId;  // empty for a placeholder
  std::string name;
  // A local image file; empty: the placeholder image.
  std::string iconFile;
  enum class Look { App, Placeholder, MoreApps, NotInstalled } look = Look::App;
  bool downloading = false;
  double progress = 0.0;  // 0 to 1 while downloading
};

// The app center's screen ("应用中心"), drawn by the engine over its
// window: a grid of recommended apps above a grid of the user's apps, a
// back and a settings button, pull down to refresh, a wait overlay and a
// line telling what went wrong. It only draws and reports what the user
// does; the app center decides everything.
class AppCenterUi {
 public:
  struct Events {
    std::function<void()> back;
    std::function<void()> settings;
    // Pulled down past the refresh distance and released.
    std::function<void()> refresh;
    std::function<void(const std::string& appId)> tap;
    // Held on an icon of the user's grid for the long-press time.
    std::function<void(const std::string& appId)> longPress;
    // The refresh header's "上次更新时间: …" line, asked for whenever the
    // header returns to normal.
    std::function<std::string()> lastUpdated;
  };

  // The long press that asks to remove an app.
  static constexpr int kLongPressMs = 1000;
  // How far (pixels) a pull must reach to refresh on release.
  static constexpr double kRefreshPull = 65.0;

  virtual ~AppCenterUi() = default;
  virtual void show(Events events) = 0;
  virtual void hide() = 0;
  virtual bool showing() const = 0;
  // Slots in order, four per row.
  virtual void drawRecommended(const std::vector<AppTile>& tiles) = 0;
  virtual void drawMine(const std::vector<AppTile>& tiles) = 0;
  virtual void setProgress(const std::string& appId, double progress) = 0;
  // The wait overlay with its text; an empty text hides it.
  virtual void setWait(const std::string& text) = 0;
  // A line under the title about the last problem; empty clears it.
  virtual void setNotice(const std::string& text) = 0;
  // The refresh that the pull started has ended.
  virtual void refreshDone() = 0;
  // The network activity indicator: on while the app center waits for the
  // server (lists, icons, downloads).
  virtual void setNetworkActivity(bool on) = 0;
};

}  // namespace corvane::platform
