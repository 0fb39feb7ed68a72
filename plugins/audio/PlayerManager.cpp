/*
 * Keeps one player and one recorder per set of media pipelines and passes the end of a playback to
 * whichever delegate is set at that moment. Playing is a toggle: a request made while something
 * plays only stops it, so a caller that wants its own file heard calls stopPlaying first.
 */
#include "plugins/audio/PlayerManager.h"

#include <map>

#include "base/BUtility.h"

namespace corvane::plugins {

namespace {

std::map<platform::MediaPipelines*, std::unique_ptr<PlayerManager>>& managers() {
  static std::map<platform::MediaPipelines*, std::unique_ptr<PlayerManager>> all;
  return all;
}

}  // namespace

PlayerManager& PlayerManager::shared(platform::MediaPipelines& pipelines) {
  // The address of the pipelines is the key, so a reference returned here is valid only until
  // releaseAll.
  auto& slot = managers()[&pipelines];
  if (!slot) {
    slot.reset(new PlayerManager(pipelines));
  }
  return *slot;
}

void PlayerManager::releaseAll() {
  managers().clear();
}

PlayerManager::PlayerManager(platform::MediaPipelines& pipelines)
    : player_(pipelines), recorder_(pipelines) {
  player_.onFinished = [this] {
    // The lock keeps the delegate alive through the call, even if its owner lets go of it
    // meanwhile.
    if (auto delegate = delegate_.lock(); delegate && delegate->onFinished) {
      delegate->onFinished();
    }
  };
  recorder_.onStopped = [this](const std::optional<std::string>& failure) {
    if (failure) {
      BUtility::writeLog("AMR recording stopped: " + *failure);
    }
  };
}

void PlayerManager::playStop(const std::filesystem::path& path, const std::string& sink) {
  if (player_.playing()) {
    player_.stop();
    return;
  }
  player_.play(path, sink);
}

void PlayerManager::stopPlaying() {
  player_.stop();
}

bool PlayerManager::startRecording(const std::string& source, const std::filesystem::path& path) {
  std::string why;
  if (!recorder_.start(source, path, why)) {
    BUtility::writeLog("Amr file create failed: " + why);
    return false;
  }
  return true;
}

void PlayerManager::stopRecording() {
  recorder_.stop();
}

}  // namespace corvane::plugins
