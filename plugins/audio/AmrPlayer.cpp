/*
 * Decodes an AMR file and feeds the samples to a sound pipeline. play() decodes the whole file
 * before it returns and pushes it block by block, so bytesRead() tells what was decoded, not what
 * was heard. The end or an error comes back through finish(), which parks the pipeline and tells
 * onFinished.
 */
#include "plugins/audio/AmrPlayer.h"

#include <cstring>
#include <vector>

#include "base/BUtility.h"
#include "plugins/audio/AmrCodec.h"
#include "plugins/audio/AmrFile.h"

namespace corvane::plugins {

namespace {

constexpr int kFramesPerBlock = 10;

}  // namespace

std::string AmrPlayer::pipelineFor(const std::string& sink) {
  // The raw parser stamps each block with its place in time, so that the
  // sink plays it at its own pace.
  return "appsrc name=in ! rawaudioparse use-sink-caps=false format=pcm pcm-format=s16le "
         "sample-rate=8000 num-channels=1 ! audioconvert ! audioresample ! " +
         sink;
}

bool AmrPlayer::play(const std::filesystem::path& path, const std::string& sink) {
  stop();
  bytesRead_ = 0;
  auto reader = AmrReader::openFile(path);
  if (!reader) {
    return false;
  }
  platform::MediaEvents events;
  events.onEnd = [this] { finish(); };
  events.onError = [this](const std::string& why) {
    BUtility::writeLog("AMR playback failed: " + why);
    finish();
  };
  std::string why;
  pipeline_ = pipelines_.start(pipelineFor(sink), std::move(events), why);
  if (!pipeline_) {
    BUtility::writeLog("AMR playback cannot start on audio_sink \"" + sink + "\": " + why);
    return false;
  }
  AmrDecoder decoder;
  for (;;) {
    std::vector<std::uint8_t> block;
    // 10 frames of 160 two-byte samples make 3200 bytes. A file of 25 frames gives blocks of 3200,
    // 3200 and 1600 bytes, then an empty one that ends the loop.
    block.reserve(kFramesPerBlock * kAmrFrameSamples * 2);
    for (int i = 0; i < kFramesPerBlock; ++i) {
      auto frame = reader->next();
      if (!frame) {
        break;
      }
      const AmrSamples samples = decoder.decode(*frame);
      const std::size_t at = block.size();
      block.resize(at + sizeof samples);
      std::memcpy(block.data() + at, samples.data(), sizeof samples);
    }
    bytesRead_ = reader->bytesRead();
    if (block.empty()) {
      break;
    }
    pipeline_->push(std::move(block));
  }
  pipeline_->endOfInput();
  return true;
}

void AmrPlayer::finish() {
  // This runs in the pipeline's own event, so the pipeline is kept until the next stop() instead
  // of being destroyed here. playing() is already false when the listener runs.
  finished_ = std::move(pipeline_);
  if (onFinished) {
    onFinished();
  }
}

void AmrPlayer::stop() {
  finished_.reset();
  pipeline_.reset();
}

}  // namespace corvane::plugins
