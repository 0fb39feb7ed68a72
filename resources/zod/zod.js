/*
 * The page side of the engine's command channel.
 *
 * Page script calls the generated stubs (zodWindow.open(...) and so on);
 * each stub hands its command to zod.exec. zod.exec puts the command on
 * zod.queue.commands and hands it at once to the engine's own script in
 * this frame, by a DOM event on the frame's document whose detail is the
 * command text. That script lives in a script world the page cannot reach;
 * it passes the command on to the engine together with what the frame
 * really is. The hand-over is synchronous, so commands leave in the order
 * they were issued, each exactly once, and no navigation is involved: a
 * navigation the page starts in the same task, or a page that replaces
 * zod.queue, cannot lose or repeat a command. The command leaves the queue
 * again as soon as it is handed over.
 */
(function () {
  'use strict';
  if (window.zod && window.zod.__channel) {
    return; // Already set up for this page.
  }

  // Taken now, so that a page that later replaces them keeps a working
  // channel.
  var CommandEvent = window.CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var isArray = Array.isArray;
  var pageDocument = document;

  function handOver(text) {
    dispatch.call(pageDocument, new CommandEvent('corvane-command', {detail: text}));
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
    queue: {commands: []},
    exec: function (command) {
      var text = String(command);
      // The queue is the page's to look at and even to replace; the
      // command travels whatever the page did to it.
      var queue = zod.queue && zod.queue.commands;
      var queued = isArray(queue);
      if (queued) {
        queue.push(text);
      }
      try {
        handOver(text);
      } finally {
        if (queued) {
          var at = queue.lastIndexOf(text);
          if (at >= 0) {
            queue.splice(at, 1);
          }
        }
      }
    }
  };
  window.zod = zod;

  if (typeof window.zodOnload !== 'function') {
    window.zodOnload = function () {};
  }
})();
