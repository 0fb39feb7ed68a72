#pragma once

#include <optional>
#include <string>

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;
class VAzazuzoWindow;
class VAzazuzoWindowContainer;

// The window chain and the front of a container as zodWindow moves them.
namespace window_chain {

// Joins the window's back and front neighbours to each other and leaves the
// window itself linked to nothing.
void unlink(VAzazuzoWindow& window);
// Links the window in front of `caller`: nothing is in front of it.
void linkInFront(VAzazuzoWindow& window, VAzazuzoWindow& caller);
// Puts the window on top of its container with its transition (ids 9-12
// slide the window itself, other ids run on the container).
void bringToFront(VAzazuzoWindowContainer& container, VAzazuzoWindow& window, int animiId,
                  double seconds);
// Tells the page that was in front that it went behind, and the window's
// page that it is in front (asking it to show its advertisement again when
// it had one).
void tellStateChange(VAzazuzoView* behind, VAzazuzoWindow& front);
// The container that keeps the window (also while its first page loads).
VAzazuzoWindowContainer* containerOf(const VAzazuzoWindow& window);
// Hides the advertisement strip and stops its timers, when there is one.
void hideAdvertisement(VAzazuzoController* ctrler);
// A page-relative address resolved against the view's page and made an
// address; empty when it cannot be.
std::string resolve(const VAzazuzoView& view, const std::string& address);
// The page at a file address, decoded when the widget ships it protected and
// followed by `extra` when given. Absent when the address is not a local file
// the view's page may read (the application's folders), or cannot be read.
std::optional<std::string> readProtectedPage(const VAzazuzoView& view, const std::string& address,
                                             const std::optional<std::string>& extra);

}  // namespace window_chain
}  // namespace corvane
