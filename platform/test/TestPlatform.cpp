/*
 * Records what the engine asks of the system and plays the system's replies. Replies to opened
 * addresses and mail drafts go through the loop, so a test must run it before the engine hears
 * them. Resizing instead calls the engine's handlers directly.
 */
#include "platform/test/TestPlatform.h"

#include "platform/ScreenShape.h"

namespace corvane::platform::test {

std::optional<std::string> MemorySettingsStore::get(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::unique_ptr<WebView> TestPlatform::createWebView() {
  auto view = std::make_unique<TestWebView>();
  // The caller owns the view; only a plain pointer is kept for the tests.
  created_.push_back(view.get());
  return view;
}

void TestPlatform::openExternalUri(const std::string& uri, UriOpened done) {
  openedExternally.push_back(uri);
  if (done) {
    // The failure is copied now, so changing `externalUriFailure` before the loop runs does not
    // alter this answer.
    loop.post([done = std::move(done), failure = externalUriFailure] { done(failure); });
  }
}

void TestPlatform::composeMail(const MailDraft& draft, UriOpened done) {
  composedMails.push_back(draft);
  if (done) {
    loop.post([done = std::move(done), failure = externalUriFailure] { done(failure); });
  }
}

void TestPlatform::resizeScreen(int width, int height) {
  const PortraitSize portrait = portraitSize(width, height);
  profile.screenWidth = portrait.width;
  profile.screenHeight = portrait.height;
  mainWindow.size = Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const int turned = orientationForScreen(width, height, orientation);
  // Profile and window are already updated when the handlers run, and a turn is reported before
  // the resize.
  if (turned != orientation) {
    orientation = turned;
    if (onDeviceOrientationChange) {
      onDeviceOrientationChange(turned);
    }
  }
  if (onScreenResize) {
    onScreenResize();
  }
}

}  // namespace corvane::platform::test
