/*
 * Plays a list of addresses with GStreamer on a GTK screen over the window, as a movie or as a
 * track player with controls. play and playTracks close what ran before, build the screen and
 * start an item, for which startItem makes a fresh pipeline. Pictures go from a streaming thread
 * to showFrame on the main context, while bus messages and buttons lead to another item, an error
 * or the end. Screen and playback are separate: build and takeDown replace the widgets while the
 * pipeline runs on. The alive_ token, renewed by close, cuts off pictures still under way.
 */
#include "platform/gtk/GtkVideoPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <utility>

#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/PictureScreenLayout.h"
#include "platform/gtk/ScreenOverPages.h"

namespace corvane::platform::gtk {
namespace {

// Three parts of this text are relied on elsewhere: RGBA matches the texture format in showFrame,
// "picture" is the name startItem looks up, and sync=true shows frames at their time. With two
// buffers waiting, a new one pushes out the oldest instead of blocking the stream.
constexpr const char* kVideoSink =
    "videoconvert ! video/x-raw,format=RGBA ! appsink name=picture sync=true max-buffers=2 "
    "drop=true";

// Whom a sink's pictures are for: the player while it keeps showing the
// screen they were started for.
struct PictureTarget {
  // Weak, so that a waiting picture does not prolong the token: it expires when close() renews
  // alive_ or the player is destroyed. The player pointer may be used only while it has not
  // expired.
  std::weak_ptr<int> alive;
  GtkVideoPlayer* player = nullptr;
};

// A decoded picture on its way from a streaming thread to the screen.
struct PictureDelivery {
  PictureTarget target;
  int width = 0;
  int height = 0;
  // A reference owned by the delivery, or null when the sample had no readable buffer or caps;
  // such a delivery shows nothing.
  GBytes* rgba = nullptr;
};

// "m:ss" of a time in nanoseconds.
std::string clockText(gint64 nanoseconds) {
  // Zero and negative times, such as an unknown duration of -1, give "0:00". Minutes are not split
  // into hours: 125 seconds read "2:05" and 3725 seconds "62:05".
  const gint64 seconds = nanoseconds > 0 ? nanoseconds / GST_SECOND : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
  return text;
}

GtkWidget* barButton(const char* text, const char* name, const Rect& at) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_name(button, name);
  gtk_widget_set_size_request(button, static_cast<int>(at.width), static_cast<int>(at.height));
  return button;
}

GtkWidget* placeLabel(GtkWidget* page, const char* name, const char* cssClass, const Rect& at) {
  GtkWidget* label = gtk_label_new("");
  gtk_widget_set_name(label, name);
  gtk_widget_add_css_class(label, cssClass);
  gtk_widget_set_size_request(label, static_cast<int>(at.width), static_cast<int>(at.height));
  gtk_fixed_put(GTK_FIXED(page), label, at.x, at.y);
  return label;
}

// An address without a slash is returned whole; one that ends in a slash gives an empty name.
std::string basename(const std::string& address) {
  const size_t slash = address.find_last_of('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

}  // namespace

// One item's playbin, its bus watch and the sink that hands out pictures.
struct GtkVideoPlayer::Playback {
  GstElement* pipeline = nullptr;
  // Id of the bus watch. 0 means there is none, or that its handler is about to remove it by
  // returning G_SOURCE_REMOVE.
  guint watch = 0;

  // The watch goes first, so no further message reaches the player. The pipeline must be in the
  // NULL state before its last reference is dropped, which also ends its streaming threads.
  ~Playback() {
    if (watch != 0) {
      g_source_remove(watch);
    }
    if (pipeline != nullptr) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }
};

// Callbacks for C code. Those that run on the main loop get the player itself as data; newSample
// gets a PictureTarget, because the player may be gone by the time its picture arrives.
struct GtkVideoPlayer::Signals {
  static void doneClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    // Serves the movie's done button and the track player's close button. onEnd_ is moved into the
    // argument before finishWith runs close(), which clears the member.
    self->finishWith(std::move(self->onEnd_));
  }
  static void rowActivated(GtkListBox*, GtkListBoxRow* row, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    const int index = gtk_list_box_row_get_index(row);
    std::string why;
    // Rows stand in the order of addresses_, so the row index is the item index. A failure here
    // takes the whole movie screen away, whereas trackRowActivated leaves the track player up and
    // shows the problem there.
    if (index >= 0 && !self->startItem(static_cast<size_t>(index), why)) {
      self->failed(why);
    }
  }
  static void trackRowActivated(GtkListBox*, GtkListBoxRow* row, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    const int index = gtk_list_box_row_get_index(row);
    self->showTrackList(false);
    std::string why;
    if (index >= 0 && !self->startItem(static_cast<size_t>(index), why)) {
      self->trackFailed(why);
    }
  }
  static void openListClicked(GtkButton*, gpointer data) {
    static_cast<GtkVideoPlayer*>(data)->showTrackList(true);
  }
  static void backClicked(GtkButton*, gpointer data) {
    static_cast<GtkVideoPlayer*>(data)->showTrackList(false);
  }
  static void playClicked(GtkButton*, gpointer data) {
    static_cast<GtkVideoPlayer*>(data)->playOrPause();
  }
  static void previousClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    std::string why;
    // On the first item this starts item 0 again instead of stepping below zero.
    if (!self->startItem(self->current_ > 0 ? self->current_ - 1 : 0, why)) {
      self->trackFailed(why);
    }
  }
  static void nextClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    std::string why;
    // On the last item nothing happens: with three items and current_ at 2, 3 < 3 is false and the
    // item plays on.
    if (self->current_ + 1 < self->addresses_.size() && !self->startItem(self->current_ + 1, why)) {
      self->trackFailed(why);
    }
  }
  static gboolean clockTick(gpointer data) {
    static_cast<GtkVideoPlayer*>(data)->showTrackTime();
    return G_SOURCE_CONTINUE;
  }
  static gboolean busMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GtkVideoPlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        // The track player keeps its pipeline and watch after the end, so the item's length can
        // still be queried for the time label.
        if (self->mode_ == Mode::Tracks) {
          self->trackEnded();
          return G_SOURCE_CONTINUE;
        }
        // Cleared before itemEnded, which destroys or replaces playback_. The return value below
        // removes the source, so ~Playback must not remove it as well.
        self->playback_->watch = 0;
        self->itemEnded();
        return G_SOURCE_REMOVE;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string why = error != nullptr ? error->message : "playback failed";
        g_clear_error(&error);
        // As at the end of a movie item, the watch goes through the return value. The message was
        // copied to why beforehand, since the GError is freed here.
        self->playback_->watch = 0;
        if (self->mode_ == Mode::Tracks) {
          self->trackFailed(why);
        } else {
          self->failed(why);
        }
        return G_SOURCE_REMOVE;
      }
      default:
        return G_SOURCE_CONTINUE;
    }
  }
  // On a streaming thread: hands the picture to the main context.
  static GstFlowReturn newSample(GstAppSink* sink, gpointer data) {
    // The sample is null when the sink has reached its end or was stopped, so the stream is told
    // to end too.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) {
      return GST_FLOW_EOS;
    }
    // Copies the weak token and the pointer, so the delivery does not depend on the sink's own
    // PictureTarget, which is deleted along with the sink.
    auto* delivery = new PictureDelivery{*static_cast<PictureTarget*>(data)};
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* shape = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (shape != nullptr && buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      gst_structure_get_int(shape, "width", &delivery->width);
      gst_structure_get_int(shape, "height", &delivery->height);
      // g_bytes_new copies the pixels, which lets the buffer be unmapped and the sample released
      // before the main context gets to the picture.
      delivery->rgba = g_bytes_new(map.data, map.size);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer job) -> gboolean {
          auto* picture = static_cast<PictureDelivery*>(job);
          // The token is checked here, on the main context, where the screen is also closed.
          // Pictures that were queued before a close() are thus dropped instead of reaching a
          // later screen.
          if (!picture->target.alive.expired() && picture->rgba != nullptr) {
            picture->target.player->showFrame(picture->width, picture->height, picture->rgba);
          }
          return G_SOURCE_REMOVE;
        },
        delivery,
        [](gpointer job) {
          auto* picture = static_cast<PictureDelivery*>(job);
          // Runs after the job whether or not the picture was shown, and frees the delivery with
          // its pixels; the texture holds its own reference to them.
          if (picture->rgba != nullptr) {
            g_bytes_unref(picture->rgba);
          }
          delete picture;
        });
    return GST_FLOW_OK;
  }
};

GtkVideoPlayer::GtkVideoPlayer(GtkNativeWindow& window) : window_(window) {}

GtkVideoPlayer::~GtkVideoPlayer() {
  // Neither callback is told. The members go afterwards in reverse order: alive_ first, which
  // expires the token for waiting pictures, and later playback_, which stops the pipeline.
  takeDown();
}

void GtkVideoPlayer::play(const std::vector<std::string>& addresses, size_t start,
                          const std::string& audioSink, std::function<void()> onEnd,
                          std::function<void(const std::string&)> onError) {
  useMediaScreenStyle();
  // Clears both callbacks and renews alive_, so it has to come before the new callbacks are
  // stored. The owner of a screen replaced this way gets no onEnd.
  close();
  mode_ = Mode::Movie;
  titles_.clear();
  addresses_ = addresses;
  audioSink_ = audioSink;
  onEnd_ = std::move(onEnd);
  onError_ = std::move(onError);
  build();
  std::string why;
  // A start beyond the list falls back to the first item: 5 with three addresses becomes 0. An
  // empty list also arrives here as 0, and startItem refuses it with "nothing to play".
  if (!startItem(start < addresses_.size() ? start : 0, why)) {
    failed(why);  // told from the main loop: the owner is still inside its call
  }
}

void GtkVideoPlayer::playTracks(const std::vector<Track>& tracks, size_t start,
                                const std::string& audioSink, std::function<void()> onClose,
                                std::function<void(const std::string&)> onError) {
  useMediaScreenStyle();
  close();
  mode_ = Mode::Tracks;
  addresses_.clear();
  titles_.clear();
  // addresses_ and titles_ are filled in step, so one index serves for both.
  for (const Track& track : tracks) {
    addresses_.push_back(track.address);
    titles_.push_back(track.title);
  }
  audioSink_ = audioSink;
  onEnd_ = std::move(onClose);
  onError_ = std::move(onError);
  // Set before build(), because buildTracks ends with showTrackState, which reads the title and
  // selects the row of current_.
  current_ = start < addresses_.size() ? start : 0;
  build();
  std::string why;
  if (!startItem(current_, why)) {
    trackFailed(why);
  }
}

bool GtkVideoPlayer::startItem(size_t index, std::string& why) {
  // The old item stops before anything else, so two never sound together; it is gone even when the
  // new one cannot be started.
  playback_.reset();
  if (index >= addresses_.size()) {
    why = "nothing to play";
    return false;
  }
  current_ = index;
  // The state is reset and shown before the pipeline exists, so the title changes at once and the
  // time reads "0:00 / 0:00". In movie mode showTrackState returns straight away.
  trackStopped_ = false;
  trackPaused_ = false;
  trackProblem_.clear();
  showTrackState();
  GError* error = nullptr;
  // May be called for each item: once GStreamer is initialised, further calls just succeed.
  if (!gst_init_check(nullptr, nullptr, &error)) {
    why = error != nullptr ? error->message : "GStreamer did not start";
    g_clear_error(&error);
    return false;
  }
  auto playback = std::make_unique<Playback>();
  playback->pipeline = gst_element_factory_make("playbin", nullptr);
  if (playback->pipeline != nullptr) {
    // A new element has a floating reference. Taking it makes playback the owner, so the early
    // returns below free the pipeline through ~Playback.
    gst_object_ref_sink(playback->pipeline);
  }
  GstElement* videoSink = gst_parse_bin_from_description(kVideoSink, TRUE, &error);
  GstElement* audioSink = videoSink != nullptr
                              ? gst_parse_bin_from_description(audioSink_.c_str(), TRUE, &error)
                              : nullptr;
  if (playback->pipeline == nullptr || videoSink == nullptr || audioSink == nullptr) {
    why = error != nullptr ? error->message : "playbin is not installed";
    g_clear_error(&error);
    // Whichever sink was made still has only its floating reference, since no playbin has taken
    // it; sinking and then dropping that reference frees it.
    if (videoSink != nullptr) {
      gst_object_unref(gst_object_ref_sink(videoSink));
    }
    if (audioSink != nullptr) {
      gst_object_unref(gst_object_ref_sink(audioSink));
    }
    return false;
  }
  if (GstElement* sink = gst_bin_get_by_name(GST_BIN(videoSink), "picture")) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = Signals::newSample;
    // The sink copies the callbacks struct, so a local will do. The PictureTarget belongs to the
    // sink, which deletes it through the last argument.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new PictureTarget{alive_, this},
                               [](gpointer data) { delete static_cast<PictureTarget*>(data); });
    gst_object_unref(sink);
  }
  // playbin takes over the floating references of both sinks, so from here on they are freed
  // together with the pipeline.
  g_object_set(playback->pipeline, "uri", addresses_[index].c_str(), "video-sink", videoSink,
               "audio-sink", audioSink, nullptr);
  GstBus* bus = gst_element_get_bus(playback->pipeline);
  playback->watch = gst_bus_add_watch(bus, Signals::busMessage, this);
  gst_object_unref(bus);
  // busMessage reaches the watch through playback_, so the member is set before the pipeline
  // starts to play.
  playback_ = std::move(playback);
  // When the item cannot start, the reason is on the bus and arrives as an
  // error.
  gst_element_set_state(playback_->pipeline, GST_STATE_PLAYING);
  // True means only that the pipeline was made. A missing or undecodable item shows up later in
  // busMessage.
  return true;
}

void GtkVideoPlayer::showFrame(int width, int height, GBytes* rgba) {
  // Rows are tightly packed at four bytes a pixel: 640 by 360 gives a stride of 2560 and needs at
  // least 921600 bytes. Smaller data is refused, as the texture would read past its end. picture_
  // is null in the track player, which therefore ignores video.
  const size_t stride = static_cast<size_t>(width) * 4;
  if (picture_ == nullptr || width <= 0 || height <= 0 ||
      g_bytes_get_size(rgba) < stride * static_cast<size_t>(height)) {
    return;
  }
  GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, rgba, stride);
  gtk_picture_set_paintable(GTK_PICTURE(picture_), GDK_PAINTABLE(texture));
  // The picture widget holds its own reference, so the texture lives until the next frame replaces
  // it.
  g_object_unref(texture);
}

void GtkVideoPlayer::itemEnded() {
  // Movie items follow one another: with three items, the end of item 1 starts item 2, and the end
  // of item 2 closes the screen and reports onEnd.
  if (current_ + 1 < addresses_.size()) {
    std::string why;
    if (!startItem(current_ + 1, why)) {
      failed(why);
    }
    return;
  }
  finishWith(std::move(onEnd_));
}

void GtkVideoPlayer::failed(const std::string& why) {
  // Moved out before finishWith closes the player and clears the member. The owner hears onError
  // in place of onEnd, and why is captured by value because the caller's string may be gone by
  // then.
  auto onError = std::move(onError_);
  finishWith(onError ? std::function<void()>([onError, why] { onError(why); }) : nullptr);
}

void GtkVideoPlayer::finishWith(std::function<void()> report) {
  // Stopping the pipeline from inside its own bus handler is safe: the
  // watch is gone or goes with it.
  close();
  if (report) {
    // Uses the token that close() has just renewed; the previous one has already been given up.
    postUnlessGone(alive_, std::move(report));
  }
}

void GtkVideoPlayer::build() {
  // Also serves relayout, so an old screen may still be up. playback_ is left alone, and the next
  // frame goes to the new picture_.
  takeDown();
  const Rect window = window_.bounds();
  const int width = static_cast<int>(window.width);
  GtkWidget* page = gtk_fixed_new();
  gtk_widget_add_css_class(page, "corvane-media");
  gtk_widget_set_size_request(page, width, static_cast<int>(window.height));
  if (mode_ == Mode::Tracks) {
    buildTracks(page, width);
  } else {
    buildMovie(page, width);
  }
  // A set page_ is the sign that a screen is up, which relayout and takeDown test.
  page_ = GObjectPtr<GtkWidget>::sink(page);
  putOverPages(window_, page, 0, 0);
}

void GtkVideoPlayer::buildMovie(GtkWidget* page, int width) {
  const Rect content = MediaScreenLayout::content(window_.bounds());
  GtkWidget* done = nullptr;
  GtkWidget* bar = screenBar(width, "", "完成", "player-done", &done);
  g_signal_connect(done, "clicked", G_CALLBACK(Signals::doneClicked), this);
  gtk_fixed_put(GTK_FIXED(page), bar, 0, 0);

  // A single item gets the whole content area. With more, picture and list share it: a height of
  // 600 gives 300 to each.
  const bool withList = addresses_.size() > 1;
  const double pictureHeight = withList ? content.height / 2 : content.height;
  picture_ = gtk_picture_new();
  gtk_widget_set_name(picture_, "player-picture");
  // Without this the picture would ask for at least the video's own size and a large video would
  // outgrow the page.
  gtk_picture_set_can_shrink(GTK_PICTURE(picture_), TRUE);
  gtk_widget_set_size_request(picture_, width, static_cast<int>(pictureHeight));
  gtk_fixed_put(GTK_FIXED(page), picture_, content.x, content.y);

  if (withList) {
    GtkWidget* list = gtk_list_box_new();
    gtk_widget_set_name(list, "player-list");
    gtk_widget_add_css_class(list, "corvane-media-list");
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), TRUE);
    // One row for each address in the same order, since rowActivated uses the row index as the
    // item index.
    for (const std::string& address : addresses_) {
      GtkWidget* label = gtk_label_new(basename(address).c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.f);
      gtk_widget_set_size_request(label, -1, static_cast<int>(MediaScreenLayout::kListRowHeight));
      gtk_list_box_append(GTK_LIST_BOX(list), label);
    }
    g_signal_connect(list, "row-activated", G_CALLBACK(Signals::rowActivated), this);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
    gtk_widget_set_size_request(scroller, width, static_cast<int>(content.height - pictureHeight));
    gtk_fixed_put(GTK_FIXED(page), scroller, content.x, content.y + pictureHeight);
  }
}

void GtkVideoPlayer::buildTracks(GtkWidget* page, int width) {
  const Rect window = window_.bounds();
  GtkWidget* close = nullptr;
  GtkWidget* bar = screenBar(width, "", "关闭", "tracks-close", &close);
  g_signal_connect(close, "clicked", G_CALLBACK(Signals::doneClicked), this);
  // The title label belongs to the bar; the pointer is borrowed and valid until takeDown.
  barTitle_ = gtk_center_box_get_center_widget(GTK_CENTER_BOX(bar));
  gtk_label_set_ellipsize(GTK_LABEL(barTitle_), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(barTitle_), 14);
  GtkWidget* openList = barButton("+", "tracks-open-list", TrackPlayerLayout::listButton(window));
  g_signal_connect(openList, "clicked", G_CALLBACK(Signals::openListClicked), this);
  gtk_center_box_set_end_widget(GTK_CENTER_BOX(bar), openList);
  gtk_fixed_put(GTK_FIXED(page), bar, 0, 0);

  trackTitle_ = placeLabel(page, "tracks-title", "title", TrackPlayerLayout::title(window));
  gtk_label_set_ellipsize(GTK_LABEL(trackTitle_), PANGO_ELLIPSIZE_MIDDLE);
  trackTime_ = placeLabel(page, "tracks-time", "notice", TrackPlayerLayout::time(window));
  struct Control {
    TrackPlayerLayout::Control which;
    const char* text;
    const char* name;
    GCallback clicked;
  };
  const Control controls[] = {
      {TrackPlayerLayout::kPrevious, "上一首", "tracks-previous",
       G_CALLBACK(Signals::previousClicked)},
      {TrackPlayerLayout::kPlay, "暂停", "tracks-play", G_CALLBACK(Signals::playClicked)},
      {TrackPlayerLayout::kNext, "下一首", "tracks-next", G_CALLBACK(Signals::nextClicked)},
  };
  for (const Control& control : controls) {
    const Rect at = TrackPlayerLayout::control(window, control.which);
    GtkWidget* button = gtk_button_new_with_label(control.text);
    gtk_widget_set_name(button, control.name);
    gtk_widget_add_css_class(button, "corvane-media-control");
    gtk_widget_set_size_request(button, static_cast<int>(at.width), static_cast<int>(at.height));
    g_signal_connect(button, "clicked", control.clicked, this);
    gtk_fixed_put(GTK_FIXED(page), button, at.x, at.y);
    // Only this button is remembered, because showTrackState changes its label between pause and
    // play.
    if (control.which == TrackPlayerLayout::kPlay) {
      playButton_ = button;
    }
  }

  // The list of items, over the player until an item or "返回" is tapped.
  listPage_ = gtk_fixed_new();
  gtk_widget_add_css_class(listPage_, "corvane-media");
  gtk_widget_set_size_request(listPage_, width, static_cast<int>(window.height));
  GtkWidget* back = nullptr;
  gtk_fixed_put(GTK_FIXED(listPage_), screenBar(width, "", "返回", "tracks-back", &back), 0, 0);
  g_signal_connect(back, "clicked", G_CALLBACK(Signals::backClicked), this);
  trackList_ = gtk_list_box_new();
  gtk_widget_set_name(trackList_, "tracks-list");
  gtk_widget_add_css_class(trackList_, "corvane-media-list");
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(trackList_), TRUE);
  // Row order must follow titles_, and so addresses_: trackRowActivated starts the item with the
  // row's index, and showTrackState selects the row by it.
  for (const std::string& title : titles_) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(row, -1, static_cast<int>(MediaScreenLayout::kListRowHeight));
    GtkWidget* name = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(name), 0.f);
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_MIDDLE);
    gtk_widget_set_hexpand(name, TRUE);
    gtk_box_append(GTK_BOX(row), name);
    gtk_box_append(GTK_BOX(row), gtk_label_new("›"));
    gtk_list_box_append(GTK_LIST_BOX(trackList_), row);
  }
  g_signal_connect(trackList_, "row-activated", G_CALLBACK(Signals::trackRowActivated), this);
  const Rect content = MediaScreenLayout::content(window);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), trackList_);
  gtk_widget_set_size_request(scroller, width, static_cast<int>(content.height));
  gtk_fixed_put(GTK_FIXED(listPage_), scroller, content.x, content.y);
  gtk_widget_set_visible(listPage_, FALSE);
  // Added to the page last, so that it is drawn above the player's controls when showTrackList
  // makes it visible.
  gtk_fixed_put(GTK_FIXED(page), listPage_, 0, 0);

  // Refreshes the time four times a second until takeDown removes the source.
  clock_ = g_timeout_add(250, Signals::clockTick, this);
  // Comes last because it writes to the labels, the button and the list made above. After a
  // relayout it brings back the current title, pause state and any problem text.
  showTrackState();
}

void GtkVideoPlayer::showTrackState() {
  // trackTitle_ stands for all the track widgets: buildTracks makes them together and takeDown
  // nulls them together. The index test covers an empty track list.
  if (mode_ != Mode::Tracks || trackTitle_ == nullptr || current_ >= titles_.size()) {
    return;
  }
  const char* title = titles_[current_].c_str();
  gtk_label_set_text(GTK_LABEL(trackTitle_), title);
  gtk_label_set_text(GTK_LABEL(barTitle_), title);
  const bool playing = !trackStopped_ && !trackPaused_;
  gtk_button_set_label(GTK_BUTTON(playButton_), playing ? "暂停" : "播放");
  if (GtkListBoxRow* row =
          gtk_list_box_get_row_at_index(GTK_LIST_BOX(trackList_), static_cast<int>(current_))) {
    // Selecting a row does not activate it, so this does not start the item again through
    // trackRowActivated.
    gtk_list_box_select_row(GTK_LIST_BOX(trackList_), row);
  }
  showTrackTime();
}

void GtkVideoPlayer::showTrackTime() {
  if (trackTime_ == nullptr) {
    return;
  }
  // A problem takes the place of the time, through every clock tick, until startItem clears it.
  if (!trackProblem_.empty()) {
    gtk_label_set_text(GTK_LABEL(trackTime_), trackProblem_.c_str());
    return;
  }
  // Both stay 0 when there is no pipeline or it cannot answer yet, as happens right after a start.
  gint64 at = 0;
  gint64 length = 0;
  if (playback_) {
    gst_element_query_position(playback_->pipeline, GST_FORMAT_TIME, &at);
    gst_element_query_duration(playback_->pipeline, GST_FORMAT_TIME, &length);
  }
  // At the end the reported position may differ from the length, so an ended item of 200 seconds
  // is shown as "3:20 / 3:20".
  if (trackStopped_ && length > 0) {
    at = length;
  }
  const std::string text = clockText(at) + " / " + clockText(length);
  gtk_label_set_text(GTK_LABEL(trackTime_), text.c_str());
}

void GtkVideoPlayer::showTrackList(bool shown) {
  if (listPage_ != nullptr) {
    gtk_widget_set_visible(listPage_, shown);
  }
}

void GtkVideoPlayer::trackEnded() {
  // The next track is not started by itself. Play restarts this one, because playOrPause sees
  // trackStopped_.
  trackStopped_ = true;
  showTrackState();
}

void GtkVideoPlayer::trackFailed(const std::string& why) {
  // The pipeline goes from the main loop: this may run inside its own bus
  // handler, whose watch is already cleared.
  trackStopped_ = true;
  trackProblem_ = "无法播放";
  showTrackState();
  // Copied, not moved as in failed(): the screen stays open and a later item may fail too. The
  // label shows a fixed text, while the owner gets the actual reason.
  if (auto onError = onError_) {
    postUnlessGone(alive_, [onError, why] { onError(why); });
  }
}

void GtkVideoPlayer::playOrPause() {
  // An item that ended, failed or has no pipeline starts again from its beginning; only a live one
  // is paused or resumed.
  if (!playback_ || trackStopped_) {
    std::string why;
    if (!startItem(current_, why)) {
      trackFailed(why);
    }
    return;
  }
  trackPaused_ = !trackPaused_;
  gst_element_set_state(playback_->pipeline, trackPaused_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
  showTrackState();
}

void GtkVideoPlayer::relayout() {
  // Does nothing when no screen is up. Otherwise the page is rebuilt to the window's present
  // bounds while the item plays on; an open track list comes back hidden.
  if (page_) {
    build();
  }
}

void GtkVideoPlayer::close() {
  // Stops the item without telling the owner; finishWith is the way to close with a report.
  playback_.reset();
  takeDown();
  onEnd_ = nullptr;
  onError_ = nullptr;
  // Dropping the old token expires the weak pointers held by the sink's target and by pictures
  // still queued for the main context.
  alive_ = std::make_shared<int>(0);
}

void GtkVideoPlayer::takeDown() {
  // The clock goes before the widgets it writes to, and its id is zeroed so that a second call
  // does not remove it twice.
  if (clock_ != 0) {
    g_source_remove(clock_);
    clock_ = 0;
  }
  if (page_) {
    takeOffPages(page_.get());
    page_.reset();
  }
  // These pointers are borrowed from the page. Null makes showFrame, showTrackState, showTrackTime
  // and showTrackList do nothing while no matching screen is up.
  picture_ = barTitle_ = trackTitle_ = trackTime_ = playButton_ = trackList_ = listPage_ = nullptr;
}

}  // namespace corvane::platform::gtk
