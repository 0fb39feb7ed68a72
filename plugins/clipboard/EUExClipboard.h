#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodClipboard: puts text on the system clipboard and reads it back.
class EUExClipboard : public EUExPlugin<EUExClipboard> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (text): the clipboard holds the text afterwards. No answer.
  void copy(const std::vector<std::string>& args);
  // () → "zodClipboard.cbGetContent" with the clipboard's text, '' when it
  // holds none.
  void getContent(const std::vector<std::string>& args);

  // A read still under way belongs to the page that asked for it.
  void clean() override;

 private:
  // Replaced on clean() and released with the plugin, so that a clipboard
  // answer arriving later reaches neither a new page nor a dead plugin.
  std::shared_ptr<int> pageToken_ = std::make_shared<int>(0);
};

}  // namespace corvane
