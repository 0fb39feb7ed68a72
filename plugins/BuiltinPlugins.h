#pragma once

namespace corvane {

class PluginRegistry;

// Registers every plugin class the engine ships.
void registerBuiltinPlugins(PluginRegistry& registry);

}  // namespace corvane
