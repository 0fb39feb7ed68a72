#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "RealEngineServices.h"
#include "browser/VAzazuzoView.h"
#include "support/TempDir.h"

namespace corvane::e2e {

// One page view on the real platform with the engine's own plugin table,
// bridge script and stubs, in a fresh home folder. A test page runs its
// script once the engine calls zodOnload, and reports by setting
// window.testResult (the first call of finish(result) does that).
class PluginPage {
 public:
  PluginPage();
  ~PluginPage();

  // Loads a page whose zodOnload runs `script`, waits for its result.
  std::string run(const std::string& script,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

  const std::filesystem::path& home() const { return home_.path(); }
  VAzazuzoView& view() { return *view_; }

 private:
  testing::TempDir home_;
  RealEngineServices engine_;
  std::unique_ptr<VAzazuzoView> view_;
};

}  // namespace corvane::e2e
