/*
 * Turns source audio into an AMR file as it arrives. start() creates the file before the pipeline,
 * so take() has a writer from the first block on; take() gathers samples into whole frames,
 * encodes them and appends them. Recording ends either through stop(), which tells nobody, or
 * through finish() on the pipeline's own end or error, which reports to onStopped.
 */
#include "plugins/audio/AmrRecorder.h"

#include <cstring>

#include "base/BUtility.h"

namespace corvane::plugins {

std::string AmrRecorder::pipelineFor(const std::string& source) {
  return source +
         " ! audioconvert ! audioresample ! "
         "audio/x-raw,format=S16LE,rate=8000,channels=1,layout=interleaved ! appsink name=out";
}

bool AmrRecorder::start(const std::string& source, const std::filesystem::path& path,
                        std::string& why) {
  stop();
  frames_ = 0;
  // Leftover samples of an earlier recording would otherwise open this one.
  pending_.clear();
  writer_ = AmrWriter::create(path);
  if (!writer_) {
    why = "Amr file create failed: " + path.string();
    return false;
  }
  platform::MediaEvents events;
  events.onFrame = [this](platform::MediaFrame frame) { take(frame); };
  events.onEnd = [this] { finish(std::nullopt); };
  events.onError = [this](const std::string& failure) { finish(failure); };
  pipeline_ = pipelines_.start(pipelineFor(source), std::move(events), why);
  if (!pipeline_) {
    BUtility::writeLog("AMR recording cannot start on audio_source \"" + source + "\": " + why);
    writer_.reset();
    return false;
  }
  return true;
}

void AmrRecorder::take(const platform::MediaFrame& frame) {
  if (!writer_) {
    return;
  }
  const std::size_t count = frame.bytes.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    std::int16_t sample = 0;
    std::memcpy(&sample, frame.bytes.data() + 2 * i, sizeof sample);
    pending_.push_back(amplifyForRecording(sample));
  }
  std::size_t used = 0;
  // With 500 samples waiting, three frames take 480 and 20 stay for the next block.
  while (pending_.size() - used >= kAmrFrameSamples) {
    AmrSamples samples;
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(used), kAmrFrameSamples,
                samples.begin());
    used += kAmrFrameSamples;
    if (writer_->append(encoder_.encode(samples))) {
      ++frames_;
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void AmrRecorder::finish(std::optional<std::string> failure) {
  // The pipeline is not destroyed from inside its own event: that happens
  // at the next stop() or start(), or with the recorder.
  auto done = std::move(pipeline_);
  // The file is closed even when a failure is already known; that first reason is kept over a
  // write error.
  if (writer_ && !writer_->close() && !failure) {
    failure = "the recording could not be written";
  }
  writer_.reset();
  if (failure) {
    BUtility::writeLog("AMR recording failed (setting audio_source): " + *failure);
  }
  finished_ = std::move(done);
  if (onStopped) {
    onStopped(std::move(failure));
  }
}

void AmrRecorder::stop() {
  finished_.reset();
  if (!pipeline_) {
    return;
  }
  // The pipeline goes before the writer, so that no block arrives for a closed file. Samples short
  // of a whole frame are not written.
  pipeline_.reset();
  if (writer_) {
    writer_->close();
    writer_.reset();
  }
}

}  // namespace corvane::plugins
