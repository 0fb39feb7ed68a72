#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodSMS: hands a text message to the system's messaging program, which
// shows it for the user to send.
class EUExSMS : public EUExPlugin<EUExSMS> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (number, text): opens the message with the number as its recipient
  // and the text as its body, each when not empty. Error 1180108 where no
  // message can be composed.
  void open(const std::vector<std::string>& args);
  // The same as open.
  void send(const std::vector<std::string>& args);

  // A failure that arrives for an earlier page is not reported to the next.
  void clean() override { pageToken_ = std::make_shared<int>(0); }

 private:
  // open, once the user agreed or had just acted in the page.
  void openConfirmed(const std::vector<std::string>& args);
  void notSupported();

  std::shared_ptr<int> pageToken_ = std::make_shared<int>(0);
};

}  // namespace corvane
