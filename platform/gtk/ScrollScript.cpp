#include "platform/gtk/ScrollScript.h"

namespace corvane::platform::gtk {

std::string_view pageScrollScript() {
  static constexpr std::string_view kScript = R"JS((function () {
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.corvaneScroll) return;
  var handler = handlers.corvaneScroll;
  var s = {bounces: false, top: 0, bottom: 0, pull: 0, dragging: false, anim: 0};
  var page = function () { return document.documentElement; };
  var contentHeight = function () {
    return Math.max(page().scrollHeight, document.body ? document.body.scrollHeight : 0);
  };
  var viewHeight = function () { return window.innerHeight; };
  var maxScroll = function () { return Math.max(0, contentHeight() - viewHeight()); };
  var apply = function () {
    page().style.transform = s.pull ? 'translateY(' + (-s.pull) + 'px)' : '';
  };
  var report = function (ended) {
    try {
      handler.postMessage({o: window.scrollY + s.pull, h: contentHeight(), b: viewHeight(),
                           dragging: s.dragging, ended: !!ended});
    } catch (e) {}
  };
  var rest = function () { return s.pull <= 0 ? -s.top : s.bottom; };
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
  window.addEventListener('wheel', function (e) {
    if (!s.bounces) return;
    var dy = e.deltaY * (e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? viewHeight() : 1);
    if (!pullBy(dy)) return;
    e.preventDefault();
    clearTimeout(wheelEnd);
    wheelEnd = setTimeout(release, 250);
  }, {passive: false, capture: true});
  var drag = null;
  window.addEventListener('pointerdown', function (e) {
    if (s.bounces && e.button === 0) drag = {y: e.clientY};
  }, true);
  window.addEventListener('pointermove', function (e) {
    if (!drag) return;
    var dy = drag.y - e.clientY;
    drag.y = e.clientY;
    if (pullBy(dy)) e.preventDefault();
  }, true);
  var up = function () {
    if (!drag) return;
    drag = null;
    release();
  };
  window.addEventListener('pointerup', up, true);
  window.addEventListener('pointercancel', up, true);
  window.addEventListener('scroll', function () { if (s.bounces) report(false); }, true);
  Object.defineProperty(window, '__corvaneScroll', {value: Object.freeze({
    set: function (bounces, top, bottom, seconds) {
      s.bounces = !!bounces;
      s.top = top;
      s.bottom = bottom;
      if (!s.dragging) settle(seconds);
      if (s.bounces) report(false);
    }
  })});
})();)JS";
  return kScript;
}

}  // namespace corvane::platform::gtk
