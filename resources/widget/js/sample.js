// The sample widget's script. The engine evaluates its bridge script and the
// plugin stubs after the page has loaded, then calls window.zodOnload.
(function () {
  function show(id, text, ok) {
    var el = document.getElementById(id);
    el.textContent = text;
    el.className = 'status ' + (ok ? 'ok' : 'bad');
  }

  // A text that is easy to damage on the way: quotes, a backslash, a line
  // break and characters beyond ASCII.
  var sample = 'Corvane says "hello", it\'s here\\now\nzweite Zeile: 中文 ü';

  // The storage checks run one after another; each reports one line on the
  // page and one on the console, and gives up on an answer that never comes.
  var checks = [];
  var running = false;
  var current = null;

  function report(check, ok, detail) {
    if (current !== check) return;  // a late answer to a check already given up
    clearTimeout(check.timer);
    current = null;
    show('storage-' + check.name, (ok ? '✓ ' : '✗ ') + detail, ok);
    console.log('sample: storage ' + check.name + ' ' + (ok ? 'ok' : 'failed') + ': ' + detail);
    runNext();
  }

  function runNext() {
    var check = checks.shift();
    if (!check) {
      running = false;
      return;
    }
    current = check;
    show('storage-' + check.name, 'working…', true);
    check.timer = setTimeout(function () { report(check, false, 'no answer from the engine'); },
                             5000);
    check.run(function (ok, detail) { report(check, ok, detail); });
  }

  function filesCheck(done) {
    zodFileMgr.cbCreateFile = function (opId, type, code) {
      if (code !== 0) done(false, 'cannot create wgt://storage/note.txt');
    };
    zodFileMgr.cbReadFile = function (opId, type, text) {
      zodFileMgr.closeFile('101');
      if (text === sample) {
        done(true, 'wrote and read back ' + text.length + ' characters');
      } else {
        done(false, 'read back ' + JSON.stringify(text));
      }
    };
    zodFileMgr.createFile('101', 'wgt://storage/note.txt');
    zodFileMgr.writeFile('101', '0', sample);
    zodFileMgr.readFile('101', '-1');
  }

  function databaseCheck(done) {
    var failed = false;
    zodDataBaseMgr.cbOpenDataBase = function (opId, type, code) {
      if (code !== 0) { failed = true; done(false, 'cannot open sample.db'); }
    };
    zodDataBaseMgr.cbExecuteSql = function (opId, type, code) {
      if (code !== 0 && !failed) { failed = true; done(false, 'statement ' + opId + ' failed'); }
    };
    zodDataBaseMgr.cbSelectSql = function (opId, type, json) {
      zodDataBaseMgr.closeDataBase('sample.db', '205');
      if (failed) return;
      if (type !== 1) return done(false, 'the query failed');
      var rows = JSON.parse(json);
      var text = rows.map(function (row) { return row.name + ' × ' + row.count; }).join(', ');
      var ok = rows.length === 3 && rows[0].name === 'pear "green"' && rows[2].count === 12;
      done(ok, 'JSON rows: ' + text);
    };
    zodDataBaseMgr.openDataBase('sample.db', '201');
    zodDataBaseMgr.executeSql('sample.db', '202', 'DROP TABLE IF EXISTS fruit');
    zodDataBaseMgr.executeSql('sample.db', '203',
        'CREATE TABLE fruit (name TEXT, count INTEGER); ' +
        "INSERT INTO fruit VALUES ('apple''s', 7), ('pear \"green\"', 3), ('中文', 12)");
    zodDataBaseMgr.selectSql('sample.db', '204', 'SELECT name, count FROM fruit ORDER BY count');
  }

  function zipCheck(done) {
    zodZip.cbZip = function (opId, type, code) {
      if (code !== 0) return done(false, 'zip answered ' + code);
      zodZip.unzip('wgt://storage/note.zip', 'wgt://storage/unzipped');
    };
    zodZip.cbUnZip = function (opId, type, code) {
      if (code !== 0) return done(false, 'unzip answered ' + code);
      zodFileMgr.cbOpenFile = function (opId, type, code) {
        if (code !== 0) done(false, 'the unpacked file is missing');
      };
      zodFileMgr.cbReadFile = function (opId, type, text) {
        zodFileMgr.closeFile('301');
        done(text === sample, text === sample ? 'packed, unpacked and read back note.txt'
                                              : 'unpacked ' + JSON.stringify(text));
      };
      zodFileMgr.openFile('301', 'wgt://storage/unzipped/note.txt', '1');
      zodFileMgr.readFile('301', '-1');
    };
    zodZip.zip('wgt://storage/note.txt', 'wgt://storage/note.zip');
  }

  function clipboardCheck(done) {
    var text = 'copied at ' + new Date().toISOString() + ': it\'s "quoted" 中文';
    zodClipboard.cbGetContent = function (opId, type, pasted) {
      done(pasted === text, pasted === text ? 'pasted back: ' + pasted
                                            : 'pasted ' + JSON.stringify(pasted));
    };
    zodClipboard.copy(text);
    zodClipboard.getContent();
  }

  function runStorageChecks() {
    if (!window.zodFileMgr) {
      show('storage-files', 'The bridge is not ready.', false);
      return;
    }
    if (running) return;
    running = true;
    checks = [
      { name: 'files', run: filesCheck },
      { name: 'database', run: databaseCheck },
      { name: 'zip', run: zipCheck },
      { name: 'clipboard', run: clipboardCheck },
    ];
    runNext();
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
      if (current) report(current, false, 'error ' + code + ': ' + text);
    };
    runStorageChecks();
  };

  document.getElementById('try-storage').addEventListener('click', runStorageChecks);
  console.log('sample: page script loaded');
})();
