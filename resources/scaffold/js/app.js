// @NAME@'s own script. It calls zod objects only after window.zodOnload:
// before that they do not exist.
//
// Every answer comes back through a callback on the object with the
// arguments (opId, dataType, data): dataType 0 is text, 1 JSON text and 2 an
// integer (0 for success, 1 for failure). See docs/api.md.
var App = {
  // Writes `text` to wgt://notes/hello.txt (the widget's own data folder)
  // and reads it back; `done` gets the text read, or null on a failure.
  saveAndReadBack: function (text, done) {
    var opId = '1';
    zodFileMgr.cbCreateFile = function (id, dataType, code) {
      if (code !== 0) done(null);
    };
    zodFileMgr.cbReadFile = function (id, dataType, data) {
      zodFileMgr.closeFile(opId);
      done(data);
    };
    zodFileMgr.createFile(opId, 'wgt://notes/hello.txt');
    zodFileMgr.writeFile(opId, '0', text);
    zodFileMgr.readFile(opId, '-1');
  }
};
