/*
 * Stands in for the app-center screen by storing what it is given in public fields, which tests
 * read directly. show() keeps the event handlers, so a test can call them as the user's taps
 * would.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/AppCenterUi.h"

namespace corvane::platform::test {

// The app-center screen of the test platform: it keeps what it was asked
// to draw, and tests play the user through `events`.
class TestAppCenterUi final : public AppCenterUi {
 public:
  void show(Events given) override {
    events = std::move(given);
    isShowing = true;
  }
  // Only the flag changes: the handlers and whatever was drawn stay readable after hiding.
  void hide() override { isShowing = false; }
  bool showing() const override { return isShowing; }
  void drawRecommended(const std::vector<AppTile>& tiles) override { recommended = tiles; }
  void drawMine(const std::vector<AppTile>& tiles) override { mine = tiles; }
  void setProgress(const std::string& appId, double value) override { progress[appId] = value; }
  // An empty text clears the current wait but is not logged, so "A", "", "B" leaves two entries in
  // waitsShown.
  void setWait(const std::string& text) override {
    wait = text;
    if (!text.empty())
      waitsShown.push_back(text);
  }
  void setNotice(const std::string& text) override { notice = text; }
  void refreshDone() override { ++refreshesDone; }
  void setNetworkActivity(bool on) override { networkActivity = on; }

  Events events;
  bool isShowing = false;
  std::vector<AppTile> recommended;
  std::vector<AppTile> mine;
  std::map<std::string, double> progress;
  std::string wait;
  std::vector<std::string> waitsShown;
  std::string notice;
  int refreshesDone = 0;
  bool networkActivity = false;
};

}  // namespace corvane::platform::test
