#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppCenterUi.h"
#include "platform/PullRefreshHeader.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The app-center screen in GTK, over the pages in the engine's window: a
// title bar ("appcenter-back", "应用中心" with the network activity
// indicator "appcenter-activity" beside it, "appcenter-settings"), a notice
// line, and in a scrolled area the recommended grid and the user's grid,
// four 65 × 94 tiles a row ("appcenter-tile-<appId>"). A tile shows its
// icon, its name and, while downloading, a progress bar on the icon. A tap
// reports the tile; holding a tile of the user's grid for the long-press
// time reports a long press. Dragging the area down past the refresh
// distance and letting go asks for a refresh; the header above the content
// tells the state ("下拉刷新...", "释放刷新...", "正在加载...") with the last
// update's time, and stays loading for three seconds. A wait overlay covers
// the screen while set.
class GtkAppCenter final : public AppCenterUi {
 public:
  explicit GtkAppCenter(GtkNativeWindow& window) : window_(window) {}
  ~GtkAppCenter() override;
  GtkAppCenter(const GtkAppCenter&) = delete;
  GtkAppCenter& operator=(const GtkAppCenter&) = delete;

  void show(Events events) override;
  void hide() override;
  bool showing() const override { return static_cast<bool>(page_); }
  void drawRecommended(const std::vector<AppTile>& tiles) override;
  void drawMine(const std::vector<AppTile>& tiles) override;
  void setProgress(const std::string& appId, double progress) override;
  void setWait(const std::string& text) override;
  void setNotice(const std::string& text) override;
  void refreshDone() override;
  void setNetworkActivity(bool on) override;

 private:
  struct Signals;
  struct TileState;
  void build();
  void fill(GtkWidget* grid, const std::vector<AppTile>& tiles, bool mine);
  GtkWidget* makeTile(const AppTile& tile, bool mine);
  void buildHeader();
  // Shows the header as its state and the pull ask.
  void drawHeader();

  GtkNativeWindow& window_;
  Events events_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* recommended_ = nullptr;
  GtkWidget* mine_ = nullptr;
  GtkWidget* notice_ = nullptr;
  // The pull-down refresh header ("appcenter-pull") and its parts.
  GtkWidget* pull_ = nullptr;
  GtkWidget* pullStatus_ = nullptr;
  GtkWidget* pullUpdated_ = nullptr;
  GtkWidget* pullArrow_ = nullptr;
  GtkWidget* pullSpinner_ = nullptr;
  PullRefreshHeader header_;
  std::string lastUpdated_;
  unsigned loadingTimer_ = 0;
  GtkWidget* wait_ = nullptr;
  GtkWidget* waitLabel_ = nullptr;
  GtkWidget* activity_ = nullptr;
  bool networkActivity_ = false;
  double pulled_ = 0.0;
  std::map<std::string, GtkWidget*> progressBars_;
  std::vector<AppTile> recommendedTiles_;
  std::vector<AppTile> mineTiles_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
