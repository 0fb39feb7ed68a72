#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodLog: sends log lines to the log server the widget names in its
// configuration ("logServerIp"), one UDP datagram each, port 30050.
class EUExLog : public EUExPlugin<EUExLog> {
 public:
  using EUExPlugin::EUExPlugin;
  // The engine's one log socket goes with any zodLog object; the next line
  // opens a new one.
  ~EUExLog() override;

  static const MethodTable& methodTable();

  // (text): the text's bytes as one datagram; nothing when the widget has
  // no log server.
  void sendLog(const std::vector<std::string>& args);

  static constexpr std::uint16_t kLogPort = 30050;

 private:
  std::optional<std::string> logServer() const;
};

}  // namespace corvane
