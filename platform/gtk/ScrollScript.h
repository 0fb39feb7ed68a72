#pragma once

#include <string_view>

namespace corvane::platform::gtk {

// The script message handler the scroll helper posts to.
inline constexpr const char* kScrollHandler = "corvaneScroll";

// Injected at document start into the top frame: the page's scroll view as
// pull-to-refresh needs it. WebKitGTK does not let a page scroll past its
// edges, so the helper does it: while bounces are on, wheel and touchpad
// scrolling or a pointer drag that goes on past the page's top moves the
// whole document down by half the distance; past its end (with the page
// scrolled there) an empty block after the body grows by half the distance
// and the page scrolls into it. Either opens a gap the engine's bounce view fills. Each
// change posts {o, h, b, dragging, ended} to kScrollHandler: o the content
// offset (scroll position plus pull), h the content height, b the view
// height. A pull ends when the pointer is released or the wheel has been
// still for 250 ms; then the engine answers with the settings call, and the
// document eases back to the gap the engine holds open (its content inset).
// The engine drives it with window.__corvaneScroll.set(bounces, insetTop,
// insetBottom, seconds). Running it again in the same window (document.open()
// does) hands the new document to the helper already there and throws
// nothing.
std::string_view pageScrollScript();

}  // namespace corvane::platform::gtk
