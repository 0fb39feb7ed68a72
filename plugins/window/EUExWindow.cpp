#include "plugins/window/EUExWindow.h"

#include "plugins/window/WindowMessages.h"

namespace corvane {

EUExWindow::EUExWindow(PluginHost* view)
    : EUExPlugin(view), messages_(std::make_unique<WindowMessages>()) {}

EUExWindow::~EUExWindow() = default;

const EUExWindow::MethodTable& EUExWindow::methodTable() {
  static const MethodTable table = [] {
    MethodTable methods{};
    addMessageMethods(methods);
    return methods;
  }();
  return table;
}

void EUExWindow::clean() {
  cleanMessages();
}

}  // namespace corvane
