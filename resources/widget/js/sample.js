// The sample widget's script. The engine evaluates its bridge script and the
// plugin stubs after the page has loaded, then calls window.zodOnload.
(function () {
  function show(id, text, ok) {
    var el = document.getElementById(id);
    el.textContent = text;
    el.className = 'status ' + (ok ? 'ok' : 'bad');
  }

  window.zodOnload = function () {
    console.log('sample: bridge ready');
    show('bridge', 'The engine answered: the bridge is ready.', true);
    var list = document.getElementById('objects');
    Object.keys(window).filter(function (k) { return /^zod[A-Z]/.test(k); }).sort()
      .forEach(function (name) {
        var li = document.createElement('li');
        li.textContent = name;
        list.appendChild(li);
      });
    console.log('sample: ' + list.children.length + ' script objects');
    zodCorvane.cbError = function (opId, code, text) {
      console.log('sample: error ' + code + ' ' + text);
      show('storage', 'Error ' + code + ': ' + text, false);
    };
  };

  document.getElementById('try-storage').addEventListener('click', function () {
    if (!window.zodFileMgr) {
      show('storage', 'The bridge is not ready.', false);
      return;
    }
    zodFileMgr.cbReadFile = function (opId, type, text) {
      show('storage', 'Read back from a file: ' + text, true);
      console.log('sample: read back ' + text);
    };
    zodFileMgr.openFile('1', 'wgt://sample.txt', '1');
    zodFileMgr.writeFile('1', '0', 'Hello from Corvane, ' + new Date().toISOString());
    zodFileMgr.seekBeginOfFile('1');
    zodFileMgr.readFile('1', '-1');
    zodFileMgr.closeFile('1');
  });
  console.log('sample: page script loaded');
})();
