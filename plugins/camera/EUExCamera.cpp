/*
 * Takes one photo from the configured camera source. open() starts the preview feed and then shows
 * the camera screen, the shutter keeps the newest picture and takes both down, and the picture is
 * written as a JPEG into the widget's "photo" folder on a later turn of the loop. The page
 * receives the file's path or a failure, but hears nothing when the user just closes the screen.
 */
#include "plugins/camera/EUExCamera.h"

#include <filesystem>
#include <system_error>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/camera/NumberedFiles.h"

namespace corvane {
namespace {

constexpr int kPlugin = 3;
constexpr int kOpen = 1;
// The phone stores photos at its smallest JPEG quality.
constexpr double kJpegQuality = 0.0;

}  // namespace

std::string cameraSettingHint() {
  return "set camera_source in Info.json or CORVANE_CAMERA_SOURCE";
}

EUExCamera::~EUExCamera() {
  takeDown();
}

const EUExCamera::MethodTable& EUExCamera::methodTable() {
  static const MethodTable table{
      {"open", &EUExCamera::open},
  };
  return table;
}

void EUExCamera::clean() {
  takeDown();
  // Replacing the token expires the weak copies held by earlier callbacks, so a photo still
  // waiting to be stored is dropped.
  alive_ = std::make_shared<int>(0);
}

void EUExCamera::takeDown() {
  feed_.stop();
  // The flag limits closing to a screen this plugin put up and makes a repeated call harmless.
  if (screenUp_ && meBrwView() != nullptr) {
    if (auto* screen = meBrwView()->platform().cameraScreen()) {
      screen->close();
    }
  }
  screenUp_ = false;
}

void EUExCamera::open(const std::vector<std::string>&) {
  if (meBrwView() == nullptr || screenUp_) {
    return;
  }
  platform::Platform& platform = meBrwView()->platform();
  platform::CameraScreenUi* screen = platform.cameraScreen();
  if (screen == nullptr || platform.media() == nullptr || platform.stillImages() == nullptr) {
    warnAuthor("corvane: zodCamera.open: this system has no camera");
    jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::NotSupported);
    return;
  }
  const std::string source = meBrwView()->mediaSettings().cameraSource;
  std::weak_ptr<int> alive = alive_;
  std::string why;
  // The feed starts before the screen is shown, so a source that cannot be built fails without a
  // screen appearing.
  const bool started = feed_.start(
      *platform.media(), *screen, media::CameraFeed::previewPipeline(source),
      [this, alive](const std::string& failure) {
        if (!alive.expired()) {
          cameraFailed(failure);
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          // Nothing here calls finish() on the feed, so an ending stream means the source ran out,
          // which counts as a failure.
          cameraFailed("the camera source ended");
        }
      },
      why);
  if (!started) {
    cameraFailed(why);
    return;
  }
  screenUp_ = true;
  screen->show(
      platform::CameraScreenUi::Mode::Photo,
      [this, alive] {
        if (!alive.expired()) {
          shutter();
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          // The user closed the screen, so only the flag and the feed are left to reset.
          screenUp_ = false;
          feed_.stop();
        }
      });
}

void EUExCamera::cameraFailed(const std::string& why) {
  const std::string source =
      meBrwView() != nullptr ? meBrwView()->mediaSettings().cameraSource : std::string();
  takeDown();
  warnAuthor("corvane: zodCamera.open: the camera \"" + source + "\" does not work (" + why + "; " +
             cameraSettingHint() + ")");
  jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::NotSupported);
}

void EUExCamera::shutter() {
  if (!feed_.newest()) {
    return;  // nothing to take before the first picture
  }
  // A copy is taken because the posted job must not depend on the feed, which a new open() would
  // empty.
  platform::MediaFrame picture = *feed_.newest();
  takeDown();
  // Stored on the next turn of the loop, once the screen is gone.
  std::weak_ptr<int> alive = alive_;
  meBrwView()->platform().mainLoop().post([this, alive, picture = std::move(picture)] {
    if (!alive.expired()) {
      store(picture);
    }
  });
}

void EUExCamera::store(const platform::MediaFrame& picture) {
  const std::optional<WidgetPlace> widget = meBrwView()->widgetPlace();
  platform::StillImages* images = meBrwView()->platform().stillImages();
  std::string why = "the page belongs to no widget";
  std::optional<std::filesystem::path> file;
  if (widget && images != nullptr) {
    file = media::claimNumberedFile(std::filesystem::path(widget->dataFolder) / "photo",
                                    media::kPhotoFiles, why);
  }
  if (file) {
    // The JPEG is written beside the claimed name and moved there only when complete, so a failed
    // write leaves no broken photo under the final name.
    const std::filesystem::path part = file->string() + ".part";
    if (images->writeJpeg(picture, kJpegQuality, part.string(), why) &&
        media::moveWithoutReplacing(part, *file)) {
      jsSuccessWithText("zodCamera.cbOpen", 0, kDataText, file->string());
      return;
    }
    std::error_code ignored;
    // Reached when either the write or the move failed; the error code is ignored because the
    // partial file may not exist.
    std::filesystem::remove(part, ignored);
  }
  warnAuthor("corvane: zodCamera.open: the photo was not stored (" + why + ")");
  jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::SaveFailed);
}

}  // namespace corvane
