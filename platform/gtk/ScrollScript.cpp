/*
 * Supplies the JavaScript that lets the top page be pulled past its edges. Its state sits in one
 * object, s: pullBy() turns wheel and pointer movement into s.pull, apply() shows the pull in the
 * document, and report() posts the offset. release() ends a drag with a last report marked ended;
 * the engine's set() then stores the insets, and settle() eases the pull to where rest() says it
 * belongs. The pull is negative past the top and positive past the bottom, so scroll position plus
 * pull forms one continuous offset.
 */
#include "platform/gtk/ScrollScript.h"

namespace corvane::platform::gtk {

// The script gives up unless the message handler exists when it runs, so that handler must be
// registered first, under the name written in the script, which has to match kScrollHandler.
// Example at the top: a wheel step of -40 px gives a pull of -20, drawn as translateY(20px) and
// reported as offset -20. After the release, a top inset of 60 makes settle() run the pull from
// -20 to -60. Had a step of +100 come first, -20 + 50 would be 30, which is clamped to 0, so one
// step never crosses from one edge's pull into the other's.
std::string_view pageScrollScript() {
  static constexpr std::string_view kScript = R"JS((function () {
  if (window.top !== window) return;
  // document.open() on a view that is used again runs this script once more
  // in the same window: the helper already there takes the new document.
  var existing = window.__corvaneScroll;
  if (existing && typeof existing.attach === 'function') {
    existing.attach();
    return;
  }
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.corvaneScroll) return;
  var handler = handlers.corvaneScroll;
  var s = {bounces: false, top: 0, bottom: 0, pull: 0, dragging: false, anim: 0, end: null};
  var page = function () { return document.documentElement; };
  var contentHeight = function () {
    return Math.max(page().scrollHeight, document.body ? document.body.scrollHeight : 0);
  };
  var viewHeight = function () { return window.innerHeight; };
  var maxScroll = function () { return Math.max(0, contentHeight() - viewHeight()); };
  // Past the top the document is moved down. Past the bottom a move up
  // would only shrink the scroll range by as much (the page would not move
  // and the offset never pass the end), so there an empty block after the
  // body lengthens the range instead and the page scrolls into it; s.end
  // keeps where the page ended before and that block.
  var scrollTo = function (y) {
    try { window.scrollTo({top: y, behavior: 'instant'}); } catch (e) { window.scrollTo(0, y); }
  };
  var apply = function () {
    var root = page();
    if (s.pull > 0) {
      if (!s.end) {
        var room = document.createElement('div');
        room.setAttribute('aria-hidden', 'true');
        room.style.cssText = 'display:block!important;margin:0!important;padding:0!important;' +
            'border:0!important;position:static!important;float:none!important';
        s.end = {scroll: window.scrollY, height: contentHeight(), room: room};
        root.appendChild(room);
      }
      root.style.transform = '';
      s.end.room.style.setProperty('height', s.pull + 'px', 'important');
      scrollTo(s.end.scroll + s.pull);
      return;
    }
    if (s.end) {
      if (s.end.room.parentNode) s.end.room.parentNode.removeChild(s.end.room);
      scrollTo(s.end.scroll);
      s.end = null;
    }
    root.style.transform = s.pull ? 'translateY(' + (-s.pull) + 'px)' : '';
  };
  var report = function (ended) {
    var offset = s.end ? s.end.scroll + s.pull : window.scrollY + s.pull;
    try {
      handler.postMessage({o: offset, h: s.end ? s.end.height : contentHeight(), b: viewHeight(),
                           dragging: s.dragging, ended: !!ended});
    } catch (e) {}
  };
  // Where a released page comes to rest: the gap the engine holds open at
  // the edge it was pulled past. The engine may only ask for the bottom gap
  // once the pull has already eased back, so an unpulled page at its end
  // opens it as well.
  var rest = function () {
    if (s.pull < 0) return -s.top;
    if (s.pull > 0) return s.bottom;
    if (s.top) return -s.top;
    return window.scrollY >= maxScroll() - 1 ? s.bottom : 0;
  };
  var settle = function (seconds) {
    cancelAnimationFrame(s.anim);
    var from = s.pull, to = rest(), start = performance.now(), ms = Math.max(0, seconds * 1000);
    if (from === to) return;
    var step = function (now) {
      var t = ms > 0 ? Math.min(1, (now - start) / ms) : 1;
      s.pull = from + (to - from) * t;
      apply();
      report(false);
      if (t < 1) s.anim = requestAnimationFrame(step);
    };
    s.anim = requestAnimationFrame(step);
  };
  // dy: how far the content is pushed towards its end (negative pulls down).
  var pullBy = function (dy) {
    var atTop = window.scrollY <= 0, atBottom = window.scrollY >= maxScroll() - 1;
    var next = s.pull + dy * 0.5;
    if (s.pull < 0 || (s.pull === 0 && dy < 0 && atTop)) next = Math.min(next, 0);
    else if (s.pull > 0 || (s.pull === 0 && dy > 0 && atBottom)) next = Math.max(next, 0);
    else return false;
    cancelAnimationFrame(s.anim);
    s.dragging = true;
    s.pull = next;
    apply();
    report(false);
    return true;
  };
  var release = function () {
    if (!s.dragging) return;
    s.dragging = false;
    report(true);
  };
  var wheelEnd = 0;
  var drag = null;
  var up = function () {
    if (!drag) return;
    drag = null;
    release();
  };
  var listeners = [
    ['wheel', function (e) {
      if (!s.bounces) return;
      var dy = e.deltaY * (e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? viewHeight() : 1);
      if (!pullBy(dy)) return;
      e.preventDefault();
      clearTimeout(wheelEnd);
      wheelEnd = setTimeout(release, 250);
    }, {passive: false, capture: true}],
    ['pointerdown', function (e) {
      if (s.bounces && e.button === 0) drag = {y: e.clientY};
    }, true],
    ['pointermove', function (e) {
      if (!drag) return;
      var dy = drag.y - e.clientY;
      drag.y = e.clientY;
      if (pullBy(dy)) e.preventDefault();
    }, true],
    ['pointerup', up, true],
    ['pointercancel', up, true],
    ['scroll', function () { if (s.bounces) report(false); }, true]
  ];
  var listen = function () {
    listeners.forEach(function (l) {
      window.removeEventListener(l[0], l[1], l[2]);
      window.addEventListener(l[0], l[1], l[2]);
    });
  };
  listen();
  Object.defineProperty(window, '__corvaneScroll', {value: Object.freeze({
    // A new document in this window starts unpulled, with the listeners
    // (which document.open() may have taken away) in place once.
    attach: function () {
      cancelAnimationFrame(s.anim);
      clearTimeout(wheelEnd);
      drag = null;
      s.dragging = false;
      s.pull = 0;
      if (s.end && s.end.room.parentNode) s.end.room.parentNode.removeChild(s.end.room);
      s.end = null;
      listen();
    },
    set: function (bounces, top, bottom, seconds) {
      s.bounces = !!bounces;
      s.top = top;
      s.bottom = bottom;
      if (!s.dragging) settle(seconds);
      if (s.bounces) report(false);
    }
  })});
})();)JS";
  // The view points at static storage, so callers may keep it. Example at the bottom: with a
  // content height of 1800 and a view of 800 the page ends at scroll 1000. A push of 60 px gives a
  // pull of 30: the added block becomes 30 px high, the page scrolls to 1030, and the report says
  // offset 1030 with height still 1800, because s.end remembers the height from before the block.
  // While a drag lasts, set() only stores new insets and does not settle, so the engine cannot
  // move the page under the user's hand.
  return kScript;
}

}  // namespace corvane::platform::gtk
