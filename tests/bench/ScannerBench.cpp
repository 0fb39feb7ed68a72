// Scanner time from the camera's first picture to the answer, side by side
// in one run, for a QR code and an EAN-13 (drawn by qrencode and zint):
//  (1) a page's zodScanner: the camera pipeline the plugin asks for
//      (camera_source, grey conversion, application sink) runs on real
//      GStreamer, its pictures reach the plugin's scanner, which shows them
//      on the (test) screen, reads them with zbar and evaluates the cbOpen
//      line in a page view on the test platform;
//  (2) a bare GStreamer and zbar program: the same pipeline description
//      with its pictures read by zbar's C interface, nothing of the engine.
// The clock starts when a picture first leaves the pipeline. Prints medians
// and the ratio; asserts nothing.
#include <gst/gst.h>
#include <unistd.h>
#include <zbar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/gst/GstMediaPipelines.h"
#include "plugins/scanner/BarcodeReader.h"
#include "plugins/scanner/EUExScanner.h"
#include "support/GlibLoop.h"
#include "support/PluginHarness.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string stillSource(const fs::path& picture) {
  return "filesrc location=\"" + picture.string() + "\" ! decodebin ! imagefreeze";
}

// (1) The plugin: one scan from open to the answer in the page.
std::optional<double> throughPlugin(const std::string& source) {
  testing::PluginHarness harness;
  harness.registerPlugin<EUExScanner>("EUExScanner");
  harness.services.media.cameraSource = source;
  harness.call("zodScanner", "open");
  auto* camera = harness.platform.mediaBox.current();
  if (camera == nullptr) {
    return std::nullopt;
  }
  // The plugin's own pipeline description runs on real GStreamer; its
  // pictures go to the plugin as the platform would hand them.
  platform::gst::GstMediaPipelines real;
  std::optional<Clock::time_point> first;
  bool answered = false;
  double ms = 0;
  platform::MediaEvents events;
  events.onFrame = [&](platform::MediaFrame frame) {
    if (answered) {
      return;
    }
    if (!first) {
      first = Clock::now();
    }
    if (auto* running = harness.platform.mediaBox.current()) {
      running->events.onFrame(std::move(frame));
    }
    for (const std::string& line : harness.takeEvaluated()) {
      if (line.find("zodScanner.cbOpen(") != std::string::npos) {
        answered = true;
        ms = msSince(*first);
      }
    }
  };
  std::string why;
  auto pipeline = real.start(camera->description, std::move(events), why);
  if (!pipeline || !testing::runGlibUntil([&] { return answered; })) {
    return std::nullopt;
  }
  return ms;
}

// (2) Bare GStreamer and zbar.
std::optional<double> bare(const std::string& source) {
  const std::string description = plugins::BarcodeReader::pipelineFor(source);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr || error != nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_I25, zbar::ZBAR_CFG_ENABLE, 0);
  std::optional<Clock::time_point> first;
  std::optional<double> result;
  for (int pulled = 0; pulled < 200 && !result; ++pulled) {
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "try-pull-sample", 5 * GST_SECOND, &sample);
    if (sample == nullptr) {
      break;
    }
    if (!first) {
      first = Clock::now();
    }
    int width = 0;
    int height = 0;
    const GstStructure* shape = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    gst_structure_get_int(shape, "width", &width);
    gst_structure_get_int(shape, "height", &height);
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const std::size_t stride = map.size / static_cast<std::size_t>(height);
      std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * height);
      for (int row = 0; row < height; ++row) {
        std::copy_n(map.data + row * stride, width, packed.begin() + row * width);
      }
      gst_buffer_unmap(buffer, &map);
      zbar::zbar_image_t* image = zbar::zbar_image_create();
      zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
      zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
      zbar::zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
      if (zbar::zbar_scan_image(scanner, image) > 0) {
        result = msSince(*first);
      }
      zbar::zbar_image_destroy(image);
    }
    gst_sample_unref(sample);
  }
  zbar::zbar_image_scanner_destroy(scanner);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void compare(const char* name, const fs::path& picture) {
  std::vector<double> plugin;
  std::vector<double> plain;
  for (int i = 0; i < kRuns; ++i) {
    // Alternating, so that both meet the same machine.
    if (auto ms = throughPlugin(stillSource(picture))) {
      plugin.push_back(*ms);
    }
    if (auto ms = bare(stillSource(picture))) {
      plain.push_back(*ms);
    }
  }
  if (plugin.empty() || plain.empty()) {
    std::printf("%-8s no answers (plugin %zu, bare %zu)\n", name, plugin.size(), plain.size());
    return;
  }
  const double a = median(plugin);
  const double b = median(plain);
  std::printf(
      "%-8s zodScanner median %.2f ms (n=%zu)   bare GStreamer+zbar median %.2f ms (n=%zu)"
      "   ratio %.2f\n",
      name, a, plugin.size(), b, plain.size(), b > 0 ? a / b : 0);
}

}  // namespace
}  // namespace corvane

int main() {
  gst_init(nullptr, nullptr);
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("scanner_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path qr = folder / "qr.png";
  const fs::path ean = folder / "ean.png";
  if (std::system(("qrencode -s 6 -m 4 -o '" + qr.string() + "' 'scanner bench 扫描'").c_str()) !=
          0 ||
      std::system(("zint -b EANX --scale=3 --whitesp=12 -d 590123412345 -o '" + ean.string() +
                   "' >/dev/null")
                      .c_str()) != 0) {
    std::printf("qrencode and zint are needed\n");
    return 1;
  }
  std::printf("Scanner: first camera picture to the answer, %d scans each:\n", corvane::kRuns);
  corvane::compare("QR", qr);
  corvane::compare("EAN-13", ean);
  fs::remove_all(folder);
  return 0;
}
