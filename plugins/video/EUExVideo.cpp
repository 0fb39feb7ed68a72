/*
 * Plays movies and records them with the camera for a page. open checks the address or file and
 * hands it to the platform's player. record shows a camera preview whose shutter button first
 * starts a recording into a ".part" file and then ends the stream; once the file is complete,
 * recordingEnded moves it to its claimed name and answers the page. Callbacks given to the player,
 * feed and screen hold a weak pointer to alive_, so they do nothing once the plugin has been
 * cleaned or destroyed. Failures and normal endings both pass through takeDownCamera, which puts
 * the recording state back to idle.
 */
#include "plugins/video/EUExVideo.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/camera/EUExCamera.h"
#include "plugins/camera/NumberedFiles.h"

namespace corvane {
namespace {

constexpr int kPlugin = 21;
constexpr int kOpen = 1;
constexpr int kRecord = 2;

// Only text is lower-cased, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string fileAddress(const std::string& path) {
  std::string address = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      address += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the closing null; c is unsigned, so it never
      // needs a third digit.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      address += escaped;
    }
  }
  return address;
}

EUExVideo::~EUExVideo() {
  takeDownCamera();
  if (playerUp_ && meBrwView() != nullptr) {
    if (auto* player = meBrwView()->platform().videoPlayer()) {
      player->close();
    }
  }
}

const EUExVideo::MethodTable& EUExVideo::methodTable() {
  static const MethodTable table{
      {"open", &EUExVideo::open},
      {"record", &EUExVideo::record},
  };
  return table;
}

void EUExVideo::clean() {
  takeDownCamera();
  if (playerUp_ && meBrwView() != nullptr) {
    if (auto* player = meBrwView()->platform().videoPlayer()) {
      player->close();
    }
  }
  playerUp_ = false;
  // A new token expires the weak pointers held by callbacks made so far, so late answers meant for
  // the old page are dropped, while later calls get a token that works.
  alive_ = std::make_shared<int>(0);
}

void EUExVideo::open(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  const std::string& given = arg(args, 0);
  if (given.empty()) {
    jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::BadArgument);
    return;
  }
  std::string address;
  if (startsWithNoCase(given, "http:") || startsWithNoCase(given, "https:")) {
    address = given;
  } else {
    // Anything that is not a web address is taken as a path. The error_code form makes a failed
    // file check count as a missing file instead of throwing.
    const std::optional<std::string> path = absPath(given, base::PathAccess::Read);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
      jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::FileMissing);
      return;
    }
    address = fileAddress(*path);
  }
  platform::VideoPlayerUi* player = meBrwView()->platform().videoPlayer();
  if (player == nullptr) {
    warnAuthor("corvane: zodVideo.open: this system has no movie player");
    jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::NotSupported);
    return;
  }
  // Set before play, so that a callback that runs while play is still working can clear it and
  // have the last word.
  playerUp_ = true;
  std::weak_ptr<int> alive = alive_;
  player->play(
      {address}, 0, meBrwView()->mediaSettings().audioSink,
      [this, alive] {
        if (!alive.expired()) {
          playerUp_ = false;
        }
      },
      [this, alive, address](const std::string& why) {
        if (alive.expired()) {
          return;
        }
        playerUp_ = false;
        warnAuthor("corvane: zodVideo.open: " + address + " cannot be played (" + why +
                   "; the sound goes to audio_sink, CORVANE_AUDIO_SINK)");
        jsFailedWithOpId(0, kPlugin, kOpen, ErrorKind::BadFileFormat);
      });
}

void EUExVideo::record(const std::vector<std::string>&) {
  // A call made while the camera screen is up is ignored without an answer, since there is one
  // feed and one screen to share.
  if (meBrwView() == nullptr || cameraUp_) {
    return;
  }
  platform::Platform& platform = meBrwView()->platform();
  platform::CameraScreenUi* screen = platform.cameraScreen();
  if (screen == nullptr || platform.media() == nullptr) {
    warnAuthor("corvane: zodVideo.record: this system has no camera");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  std::string why;
  // The preview starts before the screen is shown. cameraUp_ is still false here, so a failed
  // start does not close a screen that was never opened.
  if (!feed_.start(
          *platform.media(), *screen,
          media::CameraFeed::previewPipeline(meBrwView()->mediaSettings().cameraSource),
          [this, alive](const std::string& failure) {
            if (!alive.expired()) {
              cameraFailed(failure);
            }
          },
          [this, alive] {
            if (!alive.expired()) {
              cameraFailed("the camera source ended");
            }
          },
          why)) {
    cameraFailed(why);
    return;
  }
  cameraUp_ = true;
  screen->show(
      platform::CameraScreenUi::Mode::Video,
      [this, alive] {
        if (!alive.expired()) {
          shutter();
        }
      },
      [this, alive] {
        if (!alive.expired()) {
          // The screen is already closing by itself; clearing the flag first keeps takeDownCamera
          // from closing it again. A recording still under way is discarded, and the page gets no
          // answer.
          cameraUp_ = false;
          takeDownCamera();
        }
      });
}

// One button serves three states: idle starts a recording, recording ends it, and stopping ignores
// further presses until the file is complete.
void EUExVideo::shutter() {
  if (stopping_) {
    return;
  }
  if (!recordingPart_) {
    startRecording();
    return;
  }
  // The muxer completes the file once the end of the stream reached it.
  stopping_ = true;
  // Only asks for the end of the stream; the work goes on in recordingEnded. stopping_ has to be
  // set by then, because it tells a wanted end from a camera that gave out.
  feed_.finish();
  if (auto* screen = meBrwView()->platform().cameraScreen()) {
    screen->setRecording(false);
  }
}

void EUExVideo::startRecording() {
  const std::optional<WidgetPlace> widget = meBrwView()->widgetPlace();
  std::string why = "the page belongs to no widget";
  std::optional<std::filesystem::path> target;
  if (widget) {
    target = media::claimNumberedFile(std::filesystem::path(widget->dataFolder) / "video",
                                      media::kMovieFiles, why);
  }
  if (!target) {
    recordingFailed(why);
    return;
  }
  recordingTarget_ = target;
  // Movie data goes to the target's name plus ".part", so an unfinished movie never appears under
  // the final name. A set recordingPart_ also marks a recording as under way for shutter and
  // cameraFailed, and it is set before the feed starts so that a failed start removes the file
  // too.
  recordingPart_ = target->string() + ".part";
  std::weak_ptr<int> alive = alive_;
  platform::Platform& platform = meBrwView()->platform();
  if (!feed_.start(
          *platform.media(), *platform.cameraScreen(),
          media::CameraFeed::recordingPipeline(meBrwView()->mediaSettings().cameraSource,
                                               recordingPart_->string()),
          [this, alive](const std::string& failure) {
            if (!alive.expired()) {
              recordingFailed(failure);
            }
          },
          [this, alive] {
            if (!alive.expired()) {
              recordingEnded();
            }
          },
          why)) {
    recordingFailed(why);
    return;
  }
  platform.cameraScreen()->setRecording(true);
}

// Runs when the recording stream ends, whether by the shutter or by the source. Without a shutter
// press the movie counts as failed and its partial file is deleted.
void EUExVideo::recordingEnded() {
  if (!stopping_) {
    recordingFailed("the camera source ended");
    return;
  }
  const std::filesystem::path part = *recordingPart_;
  const std::filesystem::path target = *recordingTarget_;
  // Forgotten before takeDownCamera, which would otherwise delete the finished movie; the two
  // paths were copied above for the same reason.
  recordingPart_.reset();
  takeDownCamera();
  // An existing file at the target is kept: the move then fails, the new movie is removed and the
  // page hears SaveFailed.
  if (!media::moveWithoutReplacing(part, target)) {
    std::error_code error;
    std::filesystem::remove(part, error);
    warnAuthor("corvane: zodVideo.record: the movie was not stored at " + target.string());
    jsFailedWithOpId(0, kPlugin, kRecord, ErrorKind::SaveFailed);
    return;
  }
  jsSuccessWithText("zodVideo.cbRecord", 0, kDataText, target.string());
}

void EUExVideo::recordingFailed(const std::string& why) {
  takeDownCamera();
  warnAuthor("corvane: zodVideo.record: the movie was not stored (" + why + "; " +
             cameraSettingHint() + ")");
  jsFailedWithOpId(0, kPlugin, kRecord, ErrorKind::SaveFailed);
}

// A failure during a recording is answered to the page as SaveFailed; one during the preview only
// warns the author.
void EUExVideo::cameraFailed(const std::string& why) {
  if (recordingPart_) {
    recordingFailed(why);
    return;
  }
  const std::string source =
      meBrwView() != nullptr ? meBrwView()->mediaSettings().cameraSource : std::string();
  takeDownCamera();
  // Recording without a camera does nothing for the page; the author hears
  // why.
  warnAuthor("corvane: zodVideo.record: the camera \"" + source + "\" does not work (" + why +
             "; " + cameraSettingHint() + ")");
}

// Can be called in any state, since each step checks what there is to undo. The feed stops first,
// so that nothing is still writing the partial file when it is removed.
void EUExVideo::takeDownCamera() {
  feed_.stop();
  if (recordingPart_) {
    std::error_code error;
    std::filesystem::remove(*recordingPart_, error);
    recordingPart_.reset();
  }
  recordingTarget_.reset();
  stopping_ = false;
  if (cameraUp_ && meBrwView() != nullptr) {
    if (auto* screen = meBrwView()->platform().cameraScreen()) {
      screen->close();
    }
  }
  cameraUp_ = false;
}

}  // namespace corvane
