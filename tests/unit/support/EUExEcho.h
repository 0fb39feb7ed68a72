#pragma once

#include <string>
#include <vector>

#include "bridge/EUExBase.h"

namespace corvane::testing {

// A plugin that exists only for tests: it answers page script with what it
// was sent, so a test can check that text survives the trip both ways.
//   echo(args...)      → zodEcho.cbEcho(i, 0, args[i]) for every argument
//   echoCount(args...) → zodEcho.cbCount(0, 2, number of arguments)
//   fail(code, text)   → zodCorvane.cbError(0, code, text)
class EUExEcho : public EUExPlugin<EUExEcho> {
 public:
  using EUExPlugin::EUExPlugin;

  static const MethodTable& methodTable() {
    static const MethodTable table{
        {"echo", &EUExEcho::echo},
        {"echoCount", &EUExEcho::echoCount},
        {"fail", &EUExEcho::fail},
    };
    return table;
  }

  void clean() override { ++cleanCount; }

  void echo(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      jsSuccessWithText("zodEcho.cbEcho", static_cast<int>(i), kDataText, args[i]);
    }
  }
  void echoCount(const std::vector<std::string>& args) {
    jsSuccessWithName("zodEcho.cbCount", 0, kDataInt, static_cast<int>(args.size()));
  }
  void fail(const std::vector<std::string>& args) {
    jsFailedWithOpId(0, opIdValue(arg(args, 0)), arg(args, 1));
  }

  int cleanCount = 0;
};

}  // namespace corvane::testing
