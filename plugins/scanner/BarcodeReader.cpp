/*
 * Finds a barcode or QR code in a grey camera picture with zbar and turns the result into JSON for
 * page script. pipelineFor asks the camera source for 8-bit grey pictures, the form read accepts.
 * read packs the rows, wraps them in a zbar image and copies out the first symbol. One zbar
 * scanner lives as long as the reader and is used for each picture.
 */
#include "plugins/scanner/BarcodeReader.h"

#include <zbar.h>

#include <nlohmann/json.hpp>

namespace corvane::plugins {

// zbar's C interface sits in a namespace of its own when read as C++.
using namespace zbar;

namespace {

// The header holds the scanner as void*, which keeps zbar's types out of it; this restores the
// type.
zbar_image_scanner_t* scannerOf(void* scanner) {
  return static_cast<zbar_image_scanner_t*>(scanner);
}

}  // namespace

BarcodeReader::BarcodeReader() : scanner_(zbar_image_scanner_create()) {
  // ZBAR_NONE addresses all symbologies at once, so this line must come before the one that
  // switches a single type off. The other way round it would be switched on again.
  zbar_image_scanner_set_config(scannerOf(scanner_), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_set_config(scannerOf(scanner_), ZBAR_I25, ZBAR_CFG_ENABLE, 0);
}

BarcodeReader::~BarcodeReader() {
  zbar_image_scanner_destroy(scannerOf(scanner_));
}

std::string BarcodeReader::pipelineFor(const std::string& cameraSource) {
  // With drop=true and two buffers, a slow reader loses old pictures instead of falling behind the
  // camera.
  return cameraSource +
         " ! videoconvert ! video/x-raw,format=GRAY8 ! appsink name=out "
         "max-buffers=2 drop=true";
}

std::optional<ScannedCode> BarcodeReader::read(const platform::MediaFrame& frame) {
  // The sides are checked as positive before the casts, and the product is formed in size_t so
  // that it does not overflow int.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.bytes.size() <
          static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
    return std::nullopt;
  }
  // GStreamer pads grey rows to four bytes; zbar wants them packed.
  const std::size_t width = static_cast<std::size_t>(frame.width);
  const std::size_t height = static_cast<std::size_t>(frame.height);
  // Rounds the width up to a multiple of four: 638 gives 641 / 4 * 4 = 640.
  const std::size_t stride = (width + 3) / 4 * 4;
  std::string packed(width * height, '\0');
  // Rows count as padded only if the buffer holds every full stride. At 638 by 480 that takes
  // 307200 bytes; a buffer of 306240 is read as already packed.
  const bool padded = frame.bytes.size() >= stride * height && stride != width;
  for (std::size_t row = 0; row < height; ++row) {
    const std::size_t from = row * (padded ? stride : width);
    std::copy_n(frame.bytes.begin() + static_cast<std::ptrdiff_t>(from), width,
                packed.begin() + static_cast<std::ptrdiff_t>(row * width));
  }
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Without a cleanup handler zbar does not free the pixels. They belong to packed, which must
  // outlive the image.
  zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
  std::optional<ScannedCode> found;
  if (zbar_scan_image(scannerOf(scanner_), image) > 0) {
    if (const zbar_symbol_t* symbol = zbar_image_first_symbol(image)) {
      ScannedCode code;
      if (const char* data = zbar_symbol_get_data(symbol)) {
        // The explicit length keeps zero bytes inside a code. The copy is needed because the
        // symbol's data goes away with the image.
        code.code.assign(data, zbar_symbol_get_data_length(symbol));
      }
      if (const char* name = zbar_get_symbol_name(zbar_symbol_get_type(symbol))) {
        code.type = name;
      }
      found = std::move(code);
    }
  }
  zbar_image_destroy(image);
  return found;
}

std::string scannedCodeJson(const ScannedCode& code) {
  nlohmann::json answer = nlohmann::json::object();
  answer["code"] = code.code;
  answer["type"] = code.type;
  // A code can hold bytes that are not UTF-8; they are replaced, where the default handler would
  // throw.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace corvane::plugins
