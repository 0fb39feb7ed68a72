// Camera pictures per second from the source to the preview, side by side
// in one run:
//  (1) the engine's way: the camera plugin's feed (CameraFeed) over the
//      platform's GStreamer pipelines, each picture handed to the main loop
//      and made into the texture the camera screen shows;
//  (2) a bare GStreamer pipeline doing the same conversion into an
//      application sink, counting pictures on the streaming thread.
// Both read a live test source at the same size and rate for the same
// time. Prints figures; asserts nothing.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/gst/GstMediaPipelines.h"
#include "plugins/camera/CameraFeed.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRun = std::chrono::seconds(5);
const std::string kSource =
    "videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=480,framerate=240/1";

// Makes each picture into a texture, as the camera screen does.
class TextureScreen final : public corvane::platform::CameraScreenUi {
 public:
  void show(Mode, std::function<void()>, std::function<void()>) override {}
  void showFrame(const corvane::platform::MediaFrame& rgba) override {
    const size_t stride = static_cast<size_t>(rgba.width) * 4;
    GBytes* bytes = g_bytes_new(rgba.bytes.data(), stride * static_cast<size_t>(rgba.height));
    GdkTexture* texture =
        gdk_memory_texture_new(rgba.width, rgba.height, GDK_MEMORY_R8G8B8A8, bytes, stride);
    g_bytes_unref(bytes);
    g_object_unref(texture);
    ++frames;
  }
  void setRecording(bool) override {}
  void close() override {}
  long frames = 0;
};

void runLoopFor(std::chrono::steady_clock::duration time) {
  const auto end = Clock::now() + time;
  while (Clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

double engineFps() {
  corvane::platform::gst::GstMediaPipelines pipelines;
  TextureScreen screen;
  corvane::media::CameraFeed feed;
  std::string why;
  if (!feed.start(
          pipelines, screen, corvane::media::CameraFeed::previewPipeline(kSource),
          [](const std::string& failure) { std::fprintf(stderr, "engine: %s\n", failure.c_str()); },
          [] {}, why)) {
    std::fprintf(stderr, "engine: %s\n", why.c_str());
    return 0;
  }
  runLoopFor(std::chrono::seconds(1));  // settles
  const long before = screen.frames;
  const auto start = Clock::now();
  runLoopFor(kRun);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  feed.stop();
  return static_cast<double>(screen.frames - before) / seconds;
}

double bareFps() {
  const std::string description = kSource +
                                  " ! videoconvert ! video/x-raw,format=RGBA ! appsink name=out "
                                  "sync=true max-buffers=2 drop=true";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr) {
    std::fprintf(stderr, "bare: %s\n", error->message);
    return 0;
  }
  static std::atomic<long> frames{0};
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* appsink, gpointer) -> GstFlowReturn {
    if (GstSample* sample = gst_app_sink_pull_sample(appsink)) {
      gst_sample_unref(sample);
      ++frames;
    }
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, nullptr, nullptr);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  runLoopFor(std::chrono::seconds(1));
  const long before = frames;
  const auto start = Clock::now();
  runLoopFor(kRun);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long counted = frames - before;
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return static_cast<double>(counted) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  const double bare = bareFps();
  const double engine = engineFps();
  std::printf("camera to preview, 640x480 live source at 240/s, %lld s each:\n",
              static_cast<long long>(kRun.count()));
  std::printf("  engine (camera feed, main loop, texture): %.1f pictures/s\n", engine);
  std::printf("  bare GStreamer pipeline (appsink):        %.1f pictures/s\n", bare);
  std::printf("  ratio engine / bare: %.3f\n", bare > 0 ? engine / bare : 0.0);
  return 0;
}
