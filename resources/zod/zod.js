/*
 * The page side of the engine's command channel.
 *
 * Page script calls the generated stubs (zodWindow.open(...) and so on);
 * each stub hands its command to zod.exec. Commands wait in
 * zod.queue.commands. When the first of them arrives, the page navigates to
 * its "zod://object.method/?arg&arg" address; the engine takes that command
 * from the navigation, cancels it, and then takes the whole queue at once by
 * assigning a new array to zod.queue.commands. Only commands queued after
 * that send a navigation of their own: the web engine merges several
 * navigations started within one script task, so sending one per command
 * would lose all but the last.
 */
(function () {
  'use strict';
  if (window.zod && window.zod.__channel) {
    return; // Already set up for this page: keep its queue.
  }

  var pending = [];
  var sending = false;

  function sendHead() {
    if (sending || pending.length === 0) {
      return;
    }
    sending = true;
    window.location.href = 'zod://' + pending[0];
  }

  // The engine takes the queue by assigning it a new array (and a page may
  // do the same to drop its commands); what is queued from then on needs a
  // navigation of its own.
  function adopt(list) {
    pending = Array.isArray(list) ? list : [];
    sending = false;
    sendHead();
  }

  // Lone surrogates cannot be percent-escaped as UTF-8; they become U+FFFD
  // so that every argument decodes on the engine side.
  function wellFormed(text) {
    return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
      function (match, before) {
        return before === undefined ? '\uFFFD' : before + '\uFFFD';
      });
  }

  function argumentText(value) {
    if (value === undefined || value === null) {
      return '';
    }
    if (typeof value === 'object') {
      try {
        return JSON.stringify(value);
      } catch (e) {
        return String(value);
      }
    }
    return String(value);
  }

  window.zodJoin = function (args) {
    if (!args || args.length === 0) {
      return '';
    }
    var parts = new Array(args.length);
    for (var i = 0; i < args.length; i++) {
      parts[i] = encodeURIComponent(wellFormed(argumentText(args[i])));
    }
    return '?' + parts.join('&');
  };

  var zod = {
    __channel: true,
    queue: {},
    exec: function (command) {
      pending.push(String(command));
      sendHead();
    }
  };
  Object.defineProperty(zod.queue, 'commands', {
    configurable: false,
    enumerable: true,
    get: function () { return pending; },
    set: function (list) { adopt(list); }
  });
  window.zod = zod;

  if (typeof window.zodOnload !== 'function') {
    window.zodOnload = function () {};
  }
})();
