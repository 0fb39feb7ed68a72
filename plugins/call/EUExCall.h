#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane {

// zodCall: hands phone and FaceTime calls to the system's handlers.
class EUExCall : public EUExPlugin<EUExCall> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable();

  // (number): asks the user first; "确定" hands "tel://number" over.
  void call(const std::vector<std::string>& args);
  // (number): hands "tel://number" over, asking the user first unless
  // they have just acted in the page.
  void dial(const std::vector<std::string>& args);
  // (address): hands "facetime://address" over when a handler takes it,
  // asking as dial does.
  void facetime(const std::vector<std::string>& args);

 private:
  // The number awaiting the user's answer.
  std::string phoneNumber_;
  // Lives as long as the plugin, so that an answer arriving after it is
  // gone does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
