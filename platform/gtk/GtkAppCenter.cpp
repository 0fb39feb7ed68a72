/*
 * Draws the app center as one GTK widget tree on top of the engine window's container, and turns
 * clicks, holds and pulls into the callbacks passed to show(). The first show() builds the tree
 * and hide() drops it, while the tile lists and the network state stay in members, so the next
 * build() can draw them again. Callbacks for user actions go through later() and run from the main
 * loop, not inside the signal. A pull travels from the drag handlers into header_, whose state
 * drawHeader() copies to the widgets, and a timer ends the loading state. Widget pointers other
 * than page_ are borrowed from the tree and are null while hidden.
 */
#include "platform/gtk/GtkAppCenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "base/BUtility.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"

namespace corvane::platform::gtk {

namespace {

// These rules reach the widgets only through the class names that build(), buildHeader() and
// makeTile() add, so a class has to be renamed in both places. "turned" is the one class that
// comes and goes on a living widget: drawHeader() uses it to flip the arrow.
constexpr const char* kStyle = R"CSS(
.corvane-appcenter { background: #f1f5f8; }
.corvane-appcenter-bar { background: #2b5f9e; min-height: 45px; }
.corvane-appcenter-bar label.title { color: #ffffff; font-size: 18px; }
.corvane-appcenter-bar spinner { color: #ffffff; min-width: 16px; min-height: 16px; }
.corvane-appcenter-bar button { color: #ffffff; background: #3d77bb; border: none;
  box-shadow: none; min-height: 30px; padding: 0 8px; }
.corvane-appcenter-section { color: #333333; font-size: 14px; margin: 12px 20px 6px 20px; }
.corvane-appcenter-grid { background: #ffffff; border-radius: 8px; margin: 0 10px;
  padding: 6px 4px; min-height: 94px; }
.corvane-appcenter-notice { color: #b00020; font-size: 13px; margin: 4px 20px; }
.corvane-appcenter-pull { background: #e2e7ed; min-height: 65px; }
.corvane-appcenter-pull label { color: #576c89; text-shadow: 0 1px rgba(255,255,255,0.9); }
.corvane-appcenter-pull label.status { font-size: 13px; font-weight: bold; }
.corvane-appcenter-pull label.updated { font-size: 12px; }
.corvane-appcenter-pull picture.turned { transform: rotate(180deg); }
.corvane-appcenter-icon { border-radius: 10px; background: #c9d6e3; }
.corvane-appcenter-icon.more { background: #8fb3dc; }
.corvane-appcenter-icon label { font-size: 28px; color: #ffffff; }
.corvane-appcenter-name { font-size: 12px; color: #222222; }
.corvane-appcenter-shaded { opacity: 0.45; }
.corvane-appcenter-wait { background: rgba(0,0,0,0.55); }
.corvane-appcenter-wait label { color: #ffffff; font-size: 16px; background: rgba(0,0,0,0.7);
  border-radius: 8px; padding: 14px 22px; }
)CSS";

// The icon is centred in the tile, leaving (65 - 57) / 2 = 4 pixels on either side. Downwards, the
// icon's margin of 4, its 57 and the box spacing of 2 leave 94 - 63 = 31 pixels for the name.
constexpr int kTileWidth = 65;
constexpr int kTileHeight = 94;
constexpr int kIconSize = 57;

// Runs `action` from the main loop unless the screen is gone by then: the
// app center may redraw the grid in answer, which must not happen under
// the tapped tile's feet.
void later(std::weak_ptr<int> alive, std::function<void()> action) {
  // Holds copies of the token and the action, so neither the tile that was clicked nor the current
  // events_ needs to exist unchanged when the idle source runs.
  struct Pending {
    std::weak_ptr<int> alive;
    std::function<void()> action;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Pending*>(data);
        // The token belongs to the GtkAppCenter object, not to its page: hide() leaves it valid,
        // so an action queued just before hide() still runs. It expires when the object is
        // destroyed.
        if (!job->alive.expired() && job->action)
          job->action();
        // One run is enough. Removing the source also calls the destroy function below, which
        // frees the job whether or not the action ran.
        return G_SOURCE_REMOVE;
      },
      new Pending{std::move(alive), std::move(action)},
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

// Takes the first child until none is left, since each removal changes the child list and would
// upset an iteration over it. A removed tile that nobody else references is destroyed, and its
// TileState with it.
void clear(GtkWidget* grid) {
  while (GtkWidget* child = gtk_widget_get_first_child(grid))
    gtk_grid_remove(GTK_GRID(grid), child);
}

}  // namespace

// What the gesture handlers need to know about one tile. makeTile() hands it to the tile's box,
// which frees it, so a handler must copy out whatever a queued action will use later.
struct GtkAppCenter::TileState {
  GtkAppCenter* screen = nullptr;
  std::string appId;
  bool mine = false;
  // Set when a hold is recognised and cleared by the next press, it keeps the release that ends a
  // hold from also counting as a tap.
  bool longPressed = false;
};

// The GTK callbacks, nested here so that they can reach private members. Those for the page get
// the GtkAppCenter as data, those for tiles get a TileState. They read events_ when the signal
// arrives, so a second show() changes the handlers without reconnecting anything.
struct GtkAppCenter::Signals {
  static void back(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkAppCenter*>(data);
    if (self->events_.back)
      later(self->alive_, self->events_.back);
  }
  static void settings(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkAppCenter*>(data);
    if (self->events_.settings)
      later(self->alive_, self->events_.settings);
  }
  static void tilePressed(GtkGestureClick*, int, double, double, gpointer data) {
    static_cast<TileState*>(data)->longPressed = false;
  }
  static void tileReleased(GtkGestureClick*, int, double, double, gpointer data) {
    auto* tile = static_cast<TileState*>(data);
    GtkAppCenter* self = tile->screen;
    if (tile->longPressed || tile->appId.empty() || !self->events_.tap)
      return;
    // The callback and the id are copied because a redraw before the idle run would free the
    // tile's state.
    later(self->alive_, [tap = self->events_.tap, appId = tile->appId] { tap(appId); });
  }
  static void tileHeld(GtkGestureLongPress*, double, double, gpointer data) {
    auto* tile = static_cast<TileState*>(data);
    GtkAppCenter* self = tile->screen;
    // Marked before the checks below, so that a hold nobody listens to still does not turn into a
    // tap on release.
    tile->longPressed = true;
    if (!tile->mine || tile->appId.empty() || !self->events_.longPress)
      return;
    later(self->alive_, [press = self->events_.longPress, appId = tile->appId] { press(appId); });
  }
  static void dragUpdate(GtkGestureDrag*, double, double offsetY, gpointer data) {
    auto* self = static_cast<GtkAppCenter*>(data);
    // The vertical position decides whether this drag is a pull. At the top, an offset of 80 gives
    // pulled_ = 80; an upward offset of -30 gives 0; with the content scrolled down by 10, any
    // offset gives 0.
    GtkAdjustment* adjustment =
        gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(self->scroller_));
    // Only a pull from the top of the content uncovers the header.
    self->pulled_ = gtk_adjustment_get_value(adjustment) > 0.0 ? 0.0 : std::max(offsetY, 0.0);
    // The header takes a scroll position, in which a pull past the top is negative: a pull of 80
    // is passed as -80. dragEnd() uses the same sign.
    self->header_.scrolled(-self->pulled_);
    self->drawHeader();
  }
  static void dragEnd(GtkGestureDrag*, double, double, gpointer data) {
    auto* self = static_cast<GtkAppCenter*>(data);
    // Zeroed before drawHeader() runs below, so the header disappears on release unless it is now
    // loading. The old value is still needed to decide whether the pull was long enough.
    const double pulled = std::exchange(self->pulled_, 0.0);
    if (self->events_.refresh && self->header_.released(-pulled)) {
      later(self->alive_, self->events_.refresh);
      // Only one loading timer may exist, as loadingTimer_ holds a single id. An accepted release
      // during loading therefore starts the loading time afresh.
      if (self->loadingTimer_ != 0)
        g_source_remove(self->loadingTimer_);
      self->loadingTimer_ =
          g_timeout_add(PullRefreshHeader::kLoadingMs, &Signals::loadingOver, self);
    }
    self->drawHeader();
  }
  static gboolean loadingOver(gpointer data) {
    auto* self = static_cast<GtkAppCenter*>(data);
    // The source ends with this call, so its id is forgotten at once; otherwise hide() or the next
    // pull would try to remove a source that no longer exists.
    self->loadingTimer_ = 0;
    self->header_.finished();
    self->drawHeader();
    return G_SOURCE_REMOVE;
  }
};

GtkAppCenter::~GtkAppCenter() {
  // The page has to go before the members do: its signals and the loading timer carry a plain
  // pointer to this object.
  hide();
}

// Creates the header's widgets but does not place them; build() appends pull_ to the page and then
// calls drawHeader(), which fills in the texts and sets what is visible.
void GtkAppCenter::buildHeader() {
  pull_ = gtk_overlay_new();
  gtk_widget_set_name(pull_, "appcenter-pull");
  gtk_widget_add_css_class(pull_, "corvane-appcenter-pull");
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  pullStatus_ = gtk_label_new("");
  gtk_widget_add_css_class(pullStatus_, "status");
  pullUpdated_ = gtk_label_new(lastUpdated_.c_str());
  gtk_widget_add_css_class(pullUpdated_, "updated");
  gtk_box_append(GTK_BOX(texts), pullStatus_);
  gtk_box_append(GTK_BOX(texts), pullUpdated_);
  gtk_overlay_set_child(GTK_OVERLAY(pull_), texts);
  pullArrow_ = gtk_picture_new_for_filename(BUtility::getResPath("img/blueArrow.png").c_str());
  gtk_picture_set_content_fit(GTK_PICTURE(pullArrow_), GTK_CONTENT_FIT_CONTAIN);
  gtk_widget_set_size_request(pullArrow_, 30, 55);
  gtk_widget_set_halign(pullArrow_, GTK_ALIGN_START);
  gtk_widget_set_valign(pullArrow_, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(pullArrow_, 25);
  gtk_overlay_add_overlay(GTK_OVERLAY(pull_), pullArrow_);
  // The spinner takes the same spot as the arrow, at the start edge with a margin of 25.
  // drawHeader() sets the visibility of each from header_.
  pullSpinner_ = gtk_spinner_new();
  gtk_widget_set_size_request(pullSpinner_, 20, 20);
  gtk_widget_set_halign(pullSpinner_, GTK_ALIGN_START);
  gtk_widget_set_valign(pullSpinner_, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(pullSpinner_, 25);
  gtk_overlay_add_overlay(GTK_OVERLAY(pull_), pullSpinner_);
}

// Brings the header's widgets in line with header_ and pulled_. It has to be called after either
// changes, since nothing here watches them.
void GtkAppCenter::drawHeader() {
  if (!pull_)
    return;
  // The time is asked for only at rest, so the text does not change under a pull in progress. The
  // exception is an empty text, which is filled in even while pulling.
  if (header_.state() == PullRefreshHeader::State::Normal && events_.lastUpdated &&
      (pulled_ == 0.0 || lastUpdated_.empty())) {
    // Each return to normal tells when the content was last brought up to date.
    lastUpdated_ = events_.lastUpdated();
  }
  gtk_label_set_text(GTK_LABEL(pullStatus_), header_.statusText());
  gtk_label_set_text(GTK_LABEL(pullUpdated_), lastUpdated_.c_str());
  gtk_widget_set_visible(pullArrow_, header_.arrowShown());
  if (header_.arrowTurned())
    gtk_widget_add_css_class(pullArrow_, "turned");
  else
    gtk_widget_remove_css_class(pullArrow_, "turned");
  gtk_widget_set_visible(pullSpinner_, header_.spinning());
  gtk_spinner_set_spinning(GTK_SPINNER(pullSpinner_), header_.spinning());
  // Loading keeps the header in view after pulled_ has gone back to 0; without that part it would
  // vanish as soon as the pointer is let go.
  gtk_widget_set_visible(pull_, header_.spinning() || pulled_ > 0.0);
}

void GtkAppCenter::show(Events events) {
  // Replaced even when the page already exists, in which case the widgets and their contents are
  // left as they are.
  events_ = std::move(events);
  if (!page_)
    build();
}

// Takes the page down and returns the header to rest; calling it while hidden does nothing. The
// tile lists, networkActivity_ and lastUpdated_ are kept for the next show().
void GtkAppCenter::hide() {
  if (!page_)
    return;
  if (GtkWidget* parent = gtk_widget_get_parent(page_.get()); parent && GTK_IS_FIXED(parent))
    gtk_fixed_remove(GTK_FIXED(parent), page_.get());
  page_.reset();
  // The bars belonged to the tree just released, so this map and the pointers below must not
  // outlive it. The null values are what the setters test to see whether there is anything to draw
  // on.
  progressBars_.clear();
  scroller_ = recommended_ = mine_ = notice_ = pull_ = wait_ = waitLabel_ = activity_ = nullptr;
  pullStatus_ = pullUpdated_ = pullArrow_ = pullSpinner_ = nullptr;
  if (loadingTimer_ != 0) {
    g_source_remove(loadingTimer_);
    loadingTimer_ = 0;
  }
  pulled_ = 0.0;
  // With the timer cancelled, loadingOver() will not run any more, so the loading state is ended
  // here instead. Otherwise the next page could open with a header that never stops spinning.
  header_.finished();
}

// Builds the whole tree, puts it in the window and then fills it from the stored members. Wait and
// notice texts are not stored, so both start out hidden and empty.
void GtkAppCenter::build() {
  installStyleOnce(kStyle);
  const Rect bounds = window_.bounds();
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_name(overlay, "appcenter");
  gtk_widget_set_size_request(overlay, static_cast<int>(bounds.width),
                              static_cast<int>(bounds.height));

  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(page, "corvane-appcenter");
  gtk_overlay_set_child(GTK_OVERLAY(overlay), page);

  GtkWidget* bar = gtk_center_box_new();
  gtk_widget_add_css_class(bar, "corvane-appcenter-bar");
  GtkWidget* back = gtk_button_new_with_label("返回");
  gtk_widget_set_name(back, "appcenter-back");
  gtk_widget_set_valign(back, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(back, 6);
  GtkWidget* settings = gtk_button_new_with_label("设置");
  gtk_widget_set_name(settings, "appcenter-settings");
  gtk_widget_set_valign(settings, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_end(settings, 6);
  GtkWidget* title = gtk_label_new("应用中心");
  gtk_widget_add_css_class(title, "title");
  // The phone shows its network activity in the status bar; here it turns
  // beside the title.
  GtkWidget* heading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_append(GTK_BOX(heading), title);
  activity_ = gtk_spinner_new();
  gtk_widget_set_name(activity_, "appcenter-activity");
  gtk_widget_set_valign(activity_, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(heading), activity_);
  gtk_center_box_set_start_widget(GTK_CENTER_BOX(bar), back);
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(bar), heading);
  gtk_center_box_set_end_widget(GTK_CENTER_BOX(bar), settings);
  g_signal_connect(back, "clicked", G_CALLBACK(Signals::back), this);
  g_signal_connect(settings, "clicked", G_CALLBACK(Signals::settings), this);
  gtk_box_append(GTK_BOX(page), bar);

  buildHeader();
  gtk_box_append(GTK_BOX(page), pull_);
  // Needs the widgets from buildHeader(). With pulled_ at 0 it hides the header, unless header_ is
  // loading.
  drawHeader();

  notice_ = gtk_label_new("");
  gtk_widget_set_name(notice_, "appcenter-notice");
  gtk_widget_add_css_class(notice_, "corvane-appcenter-notice");
  gtk_widget_set_visible(notice_, FALSE);
  gtk_box_append(GTK_BOX(page), notice_);

  scroller_ = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(scroller_, TRUE);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Adds a heading and an empty grid below it to the content and returns the grid, which fill()
  // later populates.
  auto section = [&](const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_add_css_class(label, "corvane-appcenter-section");
    gtk_box_append(GTK_BOX(content), label);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_widget_add_css_class(grid, "corvane-appcenter-grid");
    gtk_box_append(GTK_BOX(content), grid);
    return grid;
  };
  recommended_ = section("推荐应用");
  gtk_widget_set_name(recommended_, "appcenter-recommended");
  mine_ = section("我的应用");
  gtk_widget_set_name(mine_, "appcenter-mine");
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller_), content);
  gtk_box_append(GTK_BOX(page), scroller_);

  GtkGesture* drag = gtk_gesture_drag_new();
  g_signal_connect(drag, "drag-update", G_CALLBACK(Signals::dragUpdate), this);
  g_signal_connect(drag, "drag-end", G_CALLBACK(Signals::dragEnd), this);
  // On the page, which stays put while the header uncovered above the
  // content pushes the content down: the pull is measured on the screen.
  gtk_widget_add_controller(page, GTK_EVENT_CONTROLLER(drag));

  // An overlay child over the entire page, title bar included. While visible it receives the
  // pointer input, so the buttons, tiles and pull gesture beneath it do not respond.
  wait_ = gtk_center_box_new();
  gtk_widget_set_name(wait_, "appcenter-wait");
  gtk_widget_add_css_class(wait_, "corvane-appcenter-wait");
  waitLabel_ = gtk_label_new("");
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(wait_), waitLabel_);
  gtk_widget_set_visible(wait_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), wait_);

  // page_ owns the overlay and, through it, every other widget of the screen. From here on
  // showing() is true.
  page_ = GObjectPtr<GtkWidget>::sink(overlay);
  GtkWidget* container = window_.container();
  gtk_fixed_put(GTK_FIXED(container), overlay, 0, 0);
  // Above every view placed so far.
  gtk_widget_insert_before(overlay, container, nullptr);
  // Tiles drawn while the screen was hidden exist only in these lists, so they appear now. The
  // grids must have been created before.
  fill(recommended_, recommendedTiles_, false);
  fill(mine_, mineTiles_, true);
  setNetworkActivity(networkActivity_);
}

// Builds one tile: the icon with an optional progress bar, the name, and the gestures if the tile
// can be used. `mine` selects the user's grid, whose tiles alone get a progress bar and a long
// press.
GtkWidget* GtkAppCenter::makeTile(const AppTile& tile, bool mine) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_size_request(box, kTileWidth, kTileHeight);
  if (!tile.appId.empty())
    gtk_widget_set_name(box, ("appcenter-tile-" + tile.appId).c_str());

  GtkWidget* icon = gtk_overlay_new();
  gtk_widget_set_size_request(icon, kIconSize, kIconSize);
  gtk_widget_set_halign(icon, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_top(icon, 4);
  GtkWidget* face = nullptr;
  // A placeholder stays blank even when it has an icon file. Any other look without a file gets a
  // sign instead: "+" for MoreApps and the arrow for the rest.
  if (!tile.iconFile.empty() && tile.look != AppTile::Look::Placeholder) {
    face = gtk_picture_new_for_filename(tile.iconFile.c_str());
    gtk_picture_set_content_fit(GTK_PICTURE(face), GTK_CONTENT_FIT_FILL);
  } else {
    face = gtk_center_box_new();
    const char* mark = tile.look == AppTile::Look::MoreApps      ? "+"
                       : tile.look == AppTile::Look::Placeholder ? ""
                                                                 : "↓";
    gtk_center_box_set_center_widget(GTK_CENTER_BOX(face), gtk_label_new(mark));
    if (tile.look == AppTile::Look::MoreApps)
      gtk_widget_add_css_class(face, "more");
  }
  gtk_widget_add_css_class(face, "corvane-appcenter-icon");
  // Cuts the picture off at the rounded corners that the style gives the icon; without it a square
  // image would cover them.
  gtk_widget_set_overflow(face, GTK_OVERFLOW_HIDDEN);
  gtk_widget_set_size_request(face, kIconSize, kIconSize);
  // Shades the face alone and not the surrounding overlay, so a progress bar on top keeps its full
  // strength.
  if (tile.look == AppTile::Look::NotInstalled)
    gtk_widget_add_css_class(face, "corvane-appcenter-shaded");
  gtk_overlay_set_child(GTK_OVERLAY(icon), face);
  if (mine) {
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_widget_set_valign(bar, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(bar, 9);
    gtk_widget_set_margin_start(bar, 4);
    gtk_widget_set_margin_end(bar, 4);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), tile.progress);
    // The bar is created even when nothing is downloading, so that setProgress() can reveal it
    // later without rebuilding the tile.
    gtk_widget_set_visible(bar, tile.downloading);
    gtk_overlay_add_overlay(GTK_OVERLAY(icon), bar);
    if (!tile.appId.empty())
      progressBars_[tile.appId] = bar;
  }
  gtk_box_append(GTK_BOX(box), icon);
  GtkWidget* name = gtk_label_new(tile.name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(name), 8);
  gtk_widget_add_css_class(name, "corvane-appcenter-name");
  gtk_box_append(GTK_BOX(box), name);

  // Such a tile is display only: without an id there is nothing to report, and during a download
  // it takes neither taps nor holds until a redraw with downloading off.
  if (tile.appId.empty() || tile.downloading)
    return box;
  auto* state = new TileState{this, tile.appId, mine, false};
  // Ties the state to the box, which also owns the gestures that use it. Removing the tile from
  // its grid thus releases all of them together.
  g_object_set_data_full(G_OBJECT(box), "corvane-tile", state,
                         [](gpointer data) { delete static_cast<TileState*>(data); });
  GtkGesture* click = gtk_gesture_click_new();
  g_signal_connect(click, "pressed", G_CALLBACK(Signals::tilePressed), state);
  g_signal_connect(click, "released", G_CALLBACK(Signals::tileReleased), state);
  gtk_widget_add_controller(box, GTK_EVENT_CONTROLLER(click));
  if (mine) {
    GtkGesture* hold = gtk_gesture_long_press_new();
    // The toolkit's long press takes gtk-long-press-time; the factor
    // stretches it to the app center's own delay.
    int longPressMs = 500;
    g_object_get(gtk_widget_get_settings(box), "gtk-long-press-time", &longPressMs, nullptr);
    // The factor is kLongPressMs divided by the toolkit's setting, so the product is kLongPressMs
    // again whatever the user has configured. A setting of zero or less is replaced by 500 to keep
    // the division valid.
    gtk_gesture_long_press_set_delay_factor(
        GTK_GESTURE_LONG_PRESS(hold), static_cast<double>(kLongPressMs) /
                                          static_cast<double>(longPressMs > 0 ? longPressMs : 500));
    g_signal_connect(hold, "pressed", G_CALLBACK(Signals::tileHeld), state);
    gtk_widget_add_controller(box, GTK_EVENT_CONTROLLER(hold));
  }
  return box;
}

// Rebuilds a grid from scratch and does nothing while the screen is hidden.
void GtkAppCenter::fill(GtkWidget* grid, const std::vector<AppTile>& tiles, bool mine) {
  if (grid == nullptr)
    return;
  clear(grid);
  // The bars were destroyed with the old tiles. The map is emptied before makeTile() enters the
  // new ones; the recommended grid has no bars and leaves it alone.
  if (mine)
    progressBars_.clear();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Four tiles a row, filled from the left: index 3 lands in column 3 of row 0, index 5 in
    // column 1 of row 1.
    gtk_grid_attach(GTK_GRID(grid), makeTile(tiles[i], mine), static_cast<int>(i % 4),
                    static_cast<int>(i / 4), 1, 1);
  }
}

void GtkAppCenter::drawRecommended(const std::vector<AppTile>& tiles) {
  // Stored before drawing, so a list that arrives while hidden is not lost: fill() then returns at
  // once and build() draws it.
  recommendedTiles_ = tiles;
  fill(recommended_, tiles, false);
}

void GtkAppCenter::drawMine(const std::vector<AppTile>& tiles) {
  mineTiles_ = tiles;
  fill(mine_, tiles, true);
}

void GtkAppCenter::setProgress(const std::string& appId, double progress) {
  // The stored tile is updated along with the bar, so that a rebuilt page starts from the latest
  // progress. An unknown id changes nothing.
  for (AppTile& tile : mineTiles_) {
    if (tile.appId == appId)
      tile.progress = progress;
  }
  if (auto it = progressBars_.find(appId); it != progressBars_.end()) {
    gtk_widget_set_visible(it->second, TRUE);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(it->second), progress);
  }
}

// An empty text takes the overlay away, any other shows it. While the screen is hidden the text is
// dropped, and the caller has to set it again after show().
void GtkAppCenter::setWait(const std::string& text) {
  if (!wait_)
    return;
  gtk_label_set_text(GTK_LABEL(waitLabel_), text.c_str());
  gtk_widget_set_visible(wait_, !text.empty());
}

void GtkAppCenter::setNotice(const std::string& text) {
  if (!notice_)
    return;
  gtk_label_set_text(GTK_LABEL(notice_), text.c_str());
  gtk_widget_set_visible(notice_, !text.empty());
}

void GtkAppCenter::setNetworkActivity(bool on) {
  // Kept even while hidden, unlike the wait and notice texts; build() passes it back in to set the
  // new spinner.
  networkActivity_ = on;
  if (!activity_)
    return;
  gtk_spinner_set_spinning(GTK_SPINNER(activity_), on);
  // Hidden rather than still, as the status bar's indicator goes away.
  gtk_widget_set_opacity(activity_, on ? 1.0 : 0.0);
}

void GtkAppCenter::refreshDone() {
  // The header keeps loading for its own time; the list's arrival changes
  // nothing there.
}

}  // namespace corvane::platform::gtk
