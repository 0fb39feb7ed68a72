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
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      try { consoleHandler.postMessage(Array.prototype.map.call(arguments, asText).join(' ')); } catch (e) {}
      if (typeof original === 'function') return original.apply(this, arguments);
    };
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
