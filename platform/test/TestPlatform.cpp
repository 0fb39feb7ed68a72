#include "platform/test/TestPlatform.h"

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
  created_.push_back(view.get());
  return view;
}

void TestPlatform::openExternalUri(const std::string& uri, UriOpened done) {
  openedExternally.push_back(uri);
  if (done) {
    loop.post([done = std::move(done), failure = externalUriFailure] { done(failure); });
  }
}

void TestPlatform::composeMail(const MailDraft& draft, UriOpened done) {
  composedMails.push_back(draft);
  if (done) {
    loop.post([done = std::move(done), failure = externalUriFailure] { done(failure); });
  }
}

}  // namespace corvane::platform::test
