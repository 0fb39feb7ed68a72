#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/camera/CameraFeed.h"

namespace corvane {

// zodVideo: plays a movie over the whole window, and records one with the
// camera as the widget's next numbered movie.
class EUExVideo : public EUExPlugin<EUExVideo> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExVideo() override;

  static const MethodTable& methodTable();

  // (address or path): plays it; no answer.
  void open(const std::vector<std::string>& args);
  // The camera screen in video mode: the shutter starts the recording and
  // stops it; the stored movie's path is answered through cbRecord.
  void record(const std::vector<std::string>& args);
  void clean() override;

 private:
  void shutter();
  void startRecording();
  void recordingEnded();
  void recordingFailed(const std::string& why);
  void cameraFailed(const std::string& why);
  // Stops the camera and takes its screen away; a half-written movie goes.
  void takeDownCamera();

  media::CameraFeed feed_;
  bool cameraUp_ = false;
  bool playerUp_ = false;
  // The movie being written, and where it goes when it is complete.
  std::optional<std::filesystem::path> recordingPart_;
  std::optional<std::filesystem::path> recordingTarget_;
  bool stopping_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A file: address of an absolute path, its bytes percent-escaped where an
// address needs it.
std::string fileAddress(const std::string& path);

}  // namespace corvane
