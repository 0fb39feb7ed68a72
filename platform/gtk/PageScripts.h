#pragma once

#include <string_view>

namespace corvane::platform::gtk {

// Script message handlers the page-side helper posts to.
inline constexpr const char* kConsoleHandler = "corvaneConsole";

// Injected at document start into every frame, before any page script:
// WebKitGTK has no console signal, so console.log/info/warn/error/debug also
// post their line (arguments as text, joined by a space) to kConsoleHandler.
std::string_view pageHelperScript();

// The script world of the engine's own, and the handler only that world
// can post to. Page script runs in another world and cannot reach either.
inline constexpr const char* kBridgeWorld = "corvane-bridge";
inline constexpr const char* kBridgeHandler = "corvane";
// The DOM event by which a page's bridge script hands a command (a string
// in the event's detail) to the bridge world of its own frame.
inline constexpr const char* kCommandEvent = "corvane-command";

// Injected at document start into every frame, in kBridgeWorld. It posts to
// kBridgeHandler, each time with the frame's own identity read from the DOM
// of its world (main frame or not, address, origin):
//  - {kind: "frame", id} when the document starts, and again when it comes
//    back from the page cache; {kind: "gone", id} when it is hidden;
//  - {kind: "command", text} for every kCommandEvent the frame's document
//    receives, synchronously, so commands keep their order;
//  - in the main frame, {kind: "navigate", url} when it starts going to
//    another document, before the web engine starts that load.
std::string_view bridgeWorldScript();

}  // namespace corvane::platform::gtk
