#pragma once

namespace corvane::program {

// Whether the program has a display to open its window on.
bool haveDisplay();
// Whether this run is the one started again under a private X server.
bool underVirtualDisplay();
// Starts the program again, with the same arguments, under a private X
// server of its own. Returns only when that cannot be done (with status 1).
int rerunUnderVirtualDisplay(int argc, char** argv);
// A headless engine has no window anyone can open the inspector in, so
// WebKit's remote inspector serves it over HTTP instead; prints its address.
// Must run before GTK and WebKit start: WebKit reads the address once.
bool offerRemoteInspector();

}  // namespace corvane::program
