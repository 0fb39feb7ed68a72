#pragma once

#include <string_view>

namespace corvane::platform::gtk {

// Script message handlers the page-side helper posts to.
inline constexpr const char* kConsoleHandler = "corvaneConsole";
inline constexpr const char* kFrameLoadHandler = "corvaneFrameLoad";

// Injected at document start into every frame, before any page script:
//  - WebKitGTK has no console signal, so console.log/info/warn/error/debug
//    also post their line (arguments as text, joined by a space) to
//    kConsoleHandler;
//  - setting a frame's src announces the resolved URL to kFrameLoadHandler
//    before the frame navigates, which tells the navigation decision that
//    this load belongs to a frame (see FrameNavigationGuess).
std::string_view pageHelperScript();

}  // namespace corvane::platform::gtk
