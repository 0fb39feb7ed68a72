/*
 * Records the web views placed in a window, along with the frame and visibility last set for each.
 * Adding appends at the top of the list, and later changes look the entry up by the view's
 * address. Presenting, shaking and taking screenshots are only counted or noted, for the test to
 * read.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/NativeWindow.h"

namespace corvane::platform::test {

// A window that only remembers what was placed in it, bottom to top.
class TestWindow final : public NativeWindow {
 public:
  struct Placed {
    // Not owned; the entry stays until removeWebView is called.
    WebView* view;
    Rect frame;
    bool hidden;
  };

  void addWebView(WebView& view, const Rect& frame) override {
    // Keeps one entry per view. Adding a view again moves it to the top and makes it visible.
    removeWebView(view);
    placed.push_back({&view, frame, false});
  }
  void removeWebView(WebView& view) override {
    std::erase_if(placed, [&](const Placed& p) { return p.view == &view; });
  }
  void setFrame(WebView& view, const Rect& frame) override {
    // A view that was never placed is ignored.
    if (auto* p = find(view))
      p->frame = frame;
  }
  void setHidden(WebView& view, bool hidden) override {
    if (auto* p = find(view))
      p->hidden = hidden;
  }
  Rect bounds() const override { return size; }
  void present() override { ++presentCount; }
  bool saveScreenshot(const std::string& pngPath) override {
    // Only the path is noted and success reported; no picture is written.
    screenshots.push_back(pngPath);
    return true;
  }

  void shake() override { ++shakeCount; }

  // The pointer goes into the vector, so it is good only until a view is added or removed.
  Placed* find(WebView& view) {
    auto it = std::find_if(placed.begin(), placed.end(),
                           [&](const Placed& p) { return p.view == &view; });
    return it == placed.end() ? nullptr : &*it;
  }

  std::vector<Placed> placed;
  Rect size{0, 0, 320, 480};
  int presentCount = 0;
  std::vector<std::string> screenshots;
  int shakeCount = 0;
};

}  // namespace corvane::platform::test
