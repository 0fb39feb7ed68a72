// The sample widget's network section: a GET through zodXmlHttpMgr, a
// download with progress through zodDownloaderMgr (resumable, mode 1) and
// an upload of the widget's icon, re-encoded as JPEG, through
// zodUploaderMgr. The server is the address typed in the page.
(function () {
  function show(id, text, ok) {
    var el = document.getElementById(id);
    el.textContent = text;
    el.className = 'status ' + (ok ? 'ok' : 'bad');
  }
  function server() {
    var address = document.getElementById('net-server').value;
    return address.charAt(address.length - 1) === '/' ? address : address + '/';
  }

  var nextOpId = 300;

  function request() {
    var opId = String(nextOpId++);
    show('net-request', 'asking ' + server() + '…', true);
    zodXmlHttpMgr.onData = function (id, status, data) {
      if (String(id) !== opId || status === 0) return;
      if (status === 1) {
        show('net-request', '✓ ' + data.length + ' characters: ' + data.slice(0, 60), true);
      } else {
        show('net-request', '✗ no answer from ' + server(), false);
      }
    };
    zodXmlHttpMgr.open(opId, 'GET', server(), '5000');
    zodXmlHttpMgr.send(opId);
  }

  function download() {
    var opId = String(nextOpId++);
    var progress = document.getElementById('net-progress');
    progress.value = 0;
    show('net-download', 'starting…', true);
    zodDownloaderMgr.cbCreateDownloader = function (id, type, code) {
      if (code !== 0) show('net-download', '✗ cannot create a downloader', false);
    };
    zodDownloaderMgr.onStatus = function (id, size, percent, status) {
      if (String(id) !== opId) return;
      progress.value = percent;
      if (status === 0) {
        show('net-download', percent + ' % of ' + size + ' bytes', true);
        return;
      }
      show('net-download', status === 1 ? '✓ saved as wgt://downloads/sample.bin'
                                        : '✗ interrupted; Download again to resume', status === 1);
      zodDownloaderMgr.closeDownloader(opId);
    };
    zodDownloaderMgr.createDownloader(opId);
    zodDownloaderMgr.download(opId, server(), 'wgt://downloads/sample.bin', '1');
  }

  function upload() {
    var opId = String(nextOpId++);
    show('net-upload', 'starting…', true);
    zodUploaderMgr.onStatus = function (id, size, percent, text, status) {
      if (String(id) !== opId) return;
      if (status === 0) show('net-upload', percent + ' % of ' + size + ' bytes', true);
      else if (status === 1) show('net-upload', '✓ the server said: ' + text.slice(0, 60), true);
      else show('net-upload', '✗ the upload failed', false);
    };
    zodUploaderMgr.createUploader(opId, server());
    zodUploaderMgr.uploadFile(opId, 'icon.png', 'icon', '2');
  }

  var previousOnload = window.zodOnload;
  window.zodOnload = function () {
    if (previousOnload) previousOnload.apply(this, arguments);
    document.getElementById('net-request-button').onclick = request;
    document.getElementById('net-download-button').onclick = download;
    document.getElementById('net-upload-button').onclick = upload;
  };
})();
