#pragma once

#include <optional>
#include <string>

#include "platform/MediaPipelines.h"

namespace corvane::plugins {

// One code read from a picture: its text and the reader's name for its
// symbology ("EAN-13", "QR-Code").
struct ScannedCode {
  std::string code;
  std::string type;
};

// Reads one-dimensional barcodes and QR codes from 8-bit grey pictures with
// zbar. Interleaved 2 of 5 is off: it reads too easily out of noise and of
// parts of other codes.
class BarcodeReader {
 public:
  BarcodeReader();
  ~BarcodeReader();
  BarcodeReader(const BarcodeReader&) = delete;
  BarcodeReader& operator=(const BarcodeReader&) = delete;

  // The first code in `frame` (GRAY8, width × height bytes); absent when
  // none is found or the frame is not a whole grey picture.
  std::optional<ScannedCode> read(const platform::MediaFrame& frame);

  // The pipeline that turns the camera source into what read() takes.
  static std::string pipelineFor(const std::string& cameraSource);

 private:
  void* scanner_;
};

// The answer page script receives: {"code":…,"type":…}.
std::string scannedCodeJson(const ScannedCode& code);

}  // namespace corvane::plugins
