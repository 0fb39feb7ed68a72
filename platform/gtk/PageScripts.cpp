#include "platform/gtk/PageScripts.h"

namespace corvane::platform::gtk {

std::string_view pageHelperScript() {
  // The handlers are captured now, so a page that later replaces
  // window.webkit cannot cut the engine off.
  static constexpr std::string_view kScript = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) return;
  var consoleHandler = handlers.corvaneConsole;
  var frameLoadHandler = handlers.corvaneFrameLoad;

  var asText = function (value) {
    if (typeof value === 'string') return value;
    if (value !== null && typeof value === 'object' && !(value instanceof Error)) {
      try {
        var json = JSON.stringify(value);
        if (json !== undefined) return json;
      } catch (e) {}
    }
    try { return String(value); } catch (e) { return Object.prototype.toString.call(value); }
  };
  var post = function (level, text) {
    try { consoleHandler.postMessage({level: level, text: text}); } catch (e) {}
  };
  // Where the page's own code called from: the first frame of a stack that
  // is not this helper's, as "address:line:column".
  var caller = function () {
    var stack = String(new Error().stack || '').split('\n');
    for (var i = 2; i < stack.length; i++) {
      var at = stack[i].lastIndexOf('@');
      var place = at >= 0 ? stack[i].slice(at + 1) : stack[i];
      if (place && place !== '[native code]') return place;
    }
    return '';
  };
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      var text = Array.prototype.map.call(arguments, asText).join(' ');
      if (level === 'warn' || level === 'error') {
        var place = caller();
        if (place) text += ' (' + place + ')';
      }
      post(level === 'warn' || level === 'error' ? level : 'log', text);
      if (typeof original === 'function') return original.apply(this, arguments);
    };
  });
  // Errors the page did not catch, and resources (scripts, styles, images)
  // that could not be loaded.
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (target && target !== window && (target.src || target.href)) {
      post('error', 'failed to load ' + String(target.tagName).toLowerCase() + ' ' +
           (target.src || target.href));
      return;
    }
    var where = event.filename ? ' (' + event.filename + ':' + event.lineno + ':' + event.colno + ')' : '';
    post('error', 'Uncaught ' + (event.message || asText(event.error)) + where);
  }, true);
  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    var text = reason instanceof Error ? reason.name + ': ' + reason.message : asText(reason);
    post('error', 'Unhandled promise rejection: ' + text);
  });

  var announce = function (frame, value) {
    try {
      frameLoadHandler.postMessage(new URL(String(value), frame.ownerDocument.baseURI).href);
    } catch (e) {}
  };
  var isFrame = function (element) {
    return element instanceof HTMLIFrameElement || element instanceof HTMLFrameElement;
  };
  [HTMLIFrameElement, HTMLFrameElement].forEach(function (type) {
    var src = Object.getOwnPropertyDescriptor(type.prototype, 'src');
    if (!src || !src.set) return;
    Object.defineProperty(type.prototype, 'src', {
      configurable: true,
      enumerable: src.enumerable,
      get: src.get,
      set: function (value) { announce(this, value); src.set.call(this, value); }
    });
  });
  var setAttribute = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (name, value) {
    if (isFrame(this) && String(name).toLowerCase() === 'src') announce(this, value);
    return setAttribute.apply(this, arguments);
  };
})();
)JS";
  return kScript;
}

}  // namespace corvane::platform::gtk
