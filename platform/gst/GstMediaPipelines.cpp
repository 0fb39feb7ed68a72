/*
 * Builds a GStreamer pipeline from a text description, starts it, and carries its frames, end and
 * errors to the owner's MediaEvents. start() parses the description and hands the element to
 * Pipeline, which hooks up an appsink named "out", an appsrc named "in" and the bus. Frames are
 * copied on a streaming thread and passed to the default main context, while bus messages come
 * through a watch. Both routes use the reference-counted Shared, which can outlive the Pipeline.
 */
#include "platform/gst/GstMediaPipelines.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <utility>

namespace corvane::platform::gst {

namespace {

// What the streaming threads and the main context share: the owner's events
// and a mark that the pipeline has gone, so that nothing queued for the
// main context reaches a destroyed owner.
struct Shared {
  MediaEvents events;
  std::atomic<bool> gone{false};
};

// One frame on its way between threads. Its own reference to Shared keeps the events and the mark
// readable even after the Pipeline is destroyed.
struct FrameDelivery {
  std::shared_ptr<Shared> shared;
  MediaFrame frame;
};

gboolean deliverFrame(gpointer data) {
  auto* delivery = static_cast<FrameDelivery*>(data);
  if (!delivery->shared->gone && delivery->shared->events.onFrame) {
    delivery->shared->events.onFrame(std::move(delivery->frame));
  }
  return G_SOURCE_REMOVE;
}

// GLib calls this when it is done with the delivery, whether or not the frame was handed over, so
// deliverFrame must not delete it.
void dropFrame(gpointer data) {
  delete static_cast<FrameDelivery*>(data);
}

// Runs on a streaming thread: copies the buffer out and queues it for the
// main context.
GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) {
    // No sample comes once the stream has ended or the sink is stopping, so upstream is told to
    // send nothing more.
    return GST_FLOW_EOS;
  }
  auto* delivery = new FrameDelivery{*static_cast<std::shared_ptr<Shared>*>(data), {}};
  if (GstCaps* caps = gst_sample_get_caps(sample)) {
    if (const GstStructure* shape = gst_caps_get_structure(caps, 0)) {
      gst_structure_get_int(shape, "width", &delivery->frame.width);
      gst_structure_get_int(shape, "height", &delivery->frame.height);
    }
  }
  if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      delivery->frame.bytes.assign(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
    }
  }
  gst_sample_unref(sample);
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliverFrame, delivery, dropFrame);
  return GST_FLOW_OK;
}

void dropShared(gpointer data) {
  delete static_cast<std::shared_ptr<Shared>*>(data);
}

class Pipeline final : public MediaPipeline {
 public:
  Pipeline(GstElement* pipeline, MediaEvents events)
      : pipeline_(pipeline), shared_(std::make_shared<Shared>()) {
    shared_->events = std::move(events);
    if (GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline_), "out")) {
      if (GST_IS_APP_SINK(out)) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onSample;
        // The sink gets a heap-held shared_ptr of its own and frees it through dropShared, so
        // onSample does not depend on the Pipeline's lifetime.
        gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks,
                                   new std::shared_ptr<Shared>(shared_), dropShared);
      }
      gst_object_unref(out);
    }
    if (GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline_), "in")) {
      if (GST_IS_APP_SRC(in)) {
        in_ = in;
      } else {
        gst_object_unref(in);
      }
    }
    GstBus* bus = gst_element_get_bus(pipeline_);
    watch_ = gst_bus_add_watch(bus, onMessage, this);
    gst_object_unref(bus);
  }

  ~Pipeline() override {
    // Order matters: the mark stops frames already queued, the watch goes while the `this` it
    // holds is still valid, and the NULL state stops the streaming threads before the last
    // references are dropped.
    shared_->gone = true;
    if (watch_ != 0) {
      g_source_remove(watch_);
    }
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (in_ != nullptr) {
      gst_object_unref(in_);
    }
    gst_object_unref(pipeline_);
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  bool play() {
    return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }

  void push(std::vector<std::uint8_t> bytes) override {
    if (in_ == nullptr || bytes.empty()) {
      return;
    }
    auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
    // The buffer uses the vector's memory without another copy; the vector is deleted when
    // GStreamer releases that memory. The push takes over the buffer, so it is not unreferenced
    // here.
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, owned->data(), owned->size(), 0, owned->size(), owned,
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); });
    gst_app_src_push_buffer(GST_APP_SRC(in_), buffer);
  }

  // Ends the whole pipeline from its sources, unlike endOfInput(), which ends only the "in"
  // source. onEnd follows later, when the EOS message arrives on the bus.
  void finish() override { gst_element_send_event(pipeline_, gst_event_new_eos()); }

  void endOfInput() override {
    if (in_ != nullptr) {
      gst_app_src_end_of_stream(GST_APP_SRC(in_));
    }
  }

 private:
  static gboolean onMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    // Copied first: the owner may destroy the pipeline from its handler.
    std::shared_ptr<Shared> shared = self->shared_;
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        // G_SOURCE_REMOVE ends the watch, so its id is cleared before the handler runs: the
        // destructor, called from inside the handler or later, must not remove it again. After the
        // handler `self` may be gone and is not touched.
        self->watch_ = 0;
        if (shared->events.onEnd) {
          shared->events.onEnd();
        }
        return G_SOURCE_REMOVE;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string why = error != nullptr ? error->message : "the pipeline failed";
        g_clear_error(&error);
        self->watch_ = 0;
        if (shared->events.onError) {
          shared->events.onError(why);
        }
        return G_SOURCE_REMOVE;
      }
      default:
        return G_SOURCE_CONTINUE;
    }
  }

  GstElement* pipeline_;
  GstElement* in_ = nullptr;
  std::shared_ptr<Shared> shared_;
  guint watch_ = 0;
};

}  // namespace

std::unique_ptr<MediaPipeline> GstMediaPipelines::start(const std::string& description,
                                                        MediaEvents events, std::string& why) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    why = error != nullptr ? error->message : "GStreamer did not start";
    g_clear_error(&error);
    return nullptr;
  }
  GstElement* element =
      gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
  if (element == nullptr || error != nullptr) {
    why = error != nullptr ? error->message : "the pipeline cannot be built";
    g_clear_error(&error);
    if (element != nullptr) {
      gst_object_unref(element);
    }
    return nullptr;
  }
  if (!GST_IS_PIPELINE(element)) {
    // A single element: wrap it so that it has a bus of its own.
    GstElement* bin = gst_pipeline_new(nullptr);
    // Asked before the add, which sinks a floating reference. A floating element then belongs to
    // the bin alone; otherwise the bin took a reference of its own and ours has to be released.
    const bool floating = g_object_is_floating(element);
    gst_bin_add(GST_BIN(bin), element);
    if (!floating) {
      gst_object_unref(element);
    }
    element = bin;
  }
  auto pipeline = std::make_unique<Pipeline>(element, std::move(events));
  // A pipeline that cannot start leaves its reason on the bus, and that
  // arrives as onError.
  pipeline->play();
  return pipeline;
}

}  // namespace corvane::platform::gst
