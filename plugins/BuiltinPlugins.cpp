#include "plugins/BuiltinPlugins.h"

#include "bridge/PluginRegistry.h"

namespace corvane {

void registerBuiltinPlugins(PluginRegistry& registry) {
  (void)registry;  // each plugin folder adds its registration line here
}

}  // namespace corvane
