/*
 * Forwards a page's log text to the platform's system journal, adding a fixed prefix. Without a
 * view or a journal the line is dropped, and the page gets no answer.
 */
#include "plugins/control/EUExConsole.h"

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {

const EUExConsole::MethodTable& EUExConsole::methodTable() {
  static const MethodTable table{
      {"log", &EUExConsole::log},
  };
  return table;
}

void EUExConsole::log(const std::vector<std::string>& args) {
  if (meBrwView() == nullptr) {
    return;
  }
  if (platform::SystemLog* systemLog = meBrwView()->platform().systemJournal()) {
    systemLog->write("console log is " + arg(args, 0));
  }
}

}  // namespace corvane
