#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodConsole: writes the page's lines to the system log.
class EUExConsole : public EUExPlugin<EUExConsole> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (text): "console log is <text>" in the system log.
  void log(const std::vector<std::string>& args);
};

}  // namespace corvane
