/*
 * Writes source audio to a CAF file through libsndfile, each block going straight to the file in
 * take(). start() opens the file first and the pipeline second. stop() and the destructor drop the
 * pipeline before closing the file, while finish() runs inside a pipeline event and so parks the
 * pipeline in finished_. take() ignores blocks once the file is closed.
 */
#include "plugins/audio/CafRecorder.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

#include "base/BUtility.h"

namespace corvane::plugins {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

}  // namespace

// Keeps the libsndfile handle type out of the header.
struct CafRecorder::File {
  SNDFILE* handle = nullptr;
};

CafRecorder::CafRecorder(platform::MediaPipelines& pipelines) : pipelines_(pipelines) {}

CafRecorder::~CafRecorder() {
  pipeline_.reset();
  closeFile();
}

std::string CafRecorder::pipelineFor(const std::string& source) {
  return source +
         " ! audioconvert ! audioresample ! "
         "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved ! appsink name=out";
}

bool CafRecorder::start(const std::string& source, const std::filesystem::path& path,
                        std::string& why) {
  stop();
  frames_ = 0;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = kChannels;
  // libsndfile takes shorts in the machine's own byte order and stores them big-endian, so take()
  // does no swapping.
  info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
  SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
  if (handle == nullptr) {
    // No handle exists after a failed open, so the reason is asked for with a null one.
    why = std::string("Caf file create failed: ") + sf_strerror(nullptr);
    return false;
  }
  file_ = std::make_unique<File>();
  file_->handle = handle;
  platform::MediaEvents events;
  events.onFrame = [this](platform::MediaFrame frame) { take(frame); };
  events.onEnd = [this] { finish(std::nullopt); };
  events.onError = [this](const std::string& failure) { finish(failure); };
  pipeline_ = pipelines_.start(pipelineFor(source), std::move(events), why);
  if (!pipeline_) {
    BUtility::writeLog("CAF recording cannot start on audio_source \"" + source + "\": " + why);
    closeFile();
    return false;
  }
  return true;
}

void CafRecorder::take(const platform::MediaFrame& frame) {
  if (!file_) {
    return;
  }
  // One frame is 2 channels of 2 bytes: a block of 4096 bytes gives 1024 frames, or 2048 samples.
  const std::size_t count = frame.bytes.size() / (2 * kChannels);
  std::vector<short> samples(count * kChannels);
  std::memcpy(samples.data(), frame.bytes.data(), samples.size() * sizeof(short));
  frames_ += sf_writef_short(file_->handle, samples.data(), static_cast<sf_count_t>(count));
}

void CafRecorder::closeFile() {
  if (file_) {
    sf_close(file_->handle);
    file_.reset();
  }
}

void CafRecorder::finish(std::optional<std::string> failure) {
  finished_ = std::move(pipeline_);
  // Closed before onStopped is called, so that a listener finds the finished file.
  closeFile();
  if (failure) {
    BUtility::writeLog("CAF recording failed (setting audio_source): " + *failure);
  }
  if (onStopped) {
    onStopped(std::move(failure));
  }
}

void CafRecorder::stop() {
  finished_.reset();
  if (!pipeline_) {
    return;
  }
  pipeline_.reset();
  closeFile();
}

}  // namespace corvane::plugins
