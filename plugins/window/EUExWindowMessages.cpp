#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowMessages.h"

namespace corvane {

void EUExWindow::addMessageMethods(MethodTable& table) {
  (void)table;
}

void EUExWindow::cleanMessages() {}

}  // namespace corvane
