#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/camera/CameraFeed.h"

namespace corvane {

// zodCamera: the camera screen over the window; the shutter stores the
// picture as the widget's next numbered photo.
class EUExCamera : public EUExPlugin<EUExCamera> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExCamera() override;

  static const MethodTable& methodTable();

  // Shows the camera; the stored photo's path is answered through cbOpen.
  void open(const std::vector<std::string>& args);
  void clean() override;

 private:
  void shutter();
  void store(const platform::MediaFrame& picture);
  void cameraFailed(const std::string& why);
  void takeDown();

  media::CameraFeed feed_;
  bool screenUp_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Where the camera plugins tell the author to look when the camera does
// not start.
std::string cameraSettingHint();

}  // namespace corvane
