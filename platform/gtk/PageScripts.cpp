/*
 * Supplies two JavaScript sources that carry page events to the engine through WebKit message
 * handlers: one wraps the console and reports errors, the other reports frames, main-frame
 * navigations and commands. Both stop at once when they find no message handlers. Each function
 * returns a view of a static literal, so the view stays valid for the whole run. Handler and event
 * names are spelled out inside the scripts, so a change to the constants in the header must be
 * repeated here.
 */
#include "platform/gtk/PageScripts.h"

namespace corvane::platform::gtk {

// console.warn('a', {b: 1}) is posted at level warn as a {"b":1} followed by the calling place in
// brackets; info and debug are posted as log. Cyclic objects, which JSON.stringify rejects, fall
// back to String, and so do Error objects, whose own JSON is usually just {}. The stack search
// starts at index 2 because entries 0 and 1 are the caller function and the console wrapper; a
// further call between them would shift it. The error listener captures because resource load
// errors do not bubble.
std::string_view pageHelperScript() {
  // The handlers are captured now, so a page that later replaces
  // window.webkit cannot cut the engine off.
  static constexpr std::string_view kScript = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) return;
  var consoleHandler = handlers.corvaneConsole;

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
})();
)JS";
  return kScript;
}

// Four random 32-bit numbers joined by '-' form the frame's id; it holds no space, so the first
// space in a lone command's string ends it. The first command of a task starts a list and queues
// one microtask: one command A goes out as "id A", while A, B and C go out as [id, A, B, C], in
// order. The list is detached before posting, so a later command starts a fresh one. A return from
// the page cache reports the same id again, as the script does not rerun.
std::string_view bridgeWorldScript() {
  // Everything this script reads (the handler, location, origin) belongs
  // to its own world: page script can neither replace nor fake it. The
  // command text is the only thing taken from the page, and only as text.
  static constexpr std::string_view kScript = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.corvane;
  if (!handler) return;
  var isTop = window === window.top;
  var bytes = new Uint32Array(4);
  crypto.getRandomValues(bytes);
  var id = Array.prototype.join.call(bytes, '-');
  var post = function (message) {
    message.id = id;
    message.top = isTop;
    if (message.url === undefined) message.url = String(location.href);
    message.origin = String(self.origin);
    try { handler.postMessage(message); } catch (e) {}
  };
  post({kind: 'frame'});
  window.addEventListener('pagehide', function () { post({kind: 'gone'}); });
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) post({kind: 'frame'});
  });
  // Commands leave once the page's current task is over: a lone command as
  // the frame's id and its text in one string, several issued in one task
  // as one list, the id first, so that a burst costs one hand-over. The
  // engine knows the frame from its 'frame' message.
  var prefix = id + ' ';
  var waiting = null;
  var send = function () {
    var batch = waiting;
    waiting = null;
    try { handler.postMessage(batch.length === 2 ? prefix + batch[1] : batch); } catch (e) {}
  };
  document.addEventListener('corvane-command', function (event) {
    var text = event.detail;
    if (typeof text !== 'string') return;
    if (waiting === null) {
      waiting = [id];
      queueMicrotask(send);
    }
    waiting.push(text);
  });
  if (isTop && window.navigation) {
    window.navigation.addEventListener('navigate', function (event) {
      if (event.destination.sameDocument || event.hashChange) return;
      post({kind: 'navigate', url: String(event.destination.url)});
    });
  }
})();
)JS";
  return kScript;
}

}  // namespace corvane::platform::gtk
