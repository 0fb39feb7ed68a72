// The sample's windows: a second window sliding in, a popover laid over the
// page, and the page turning a little and back.
(function () {
  'use strict';

  function ready() {
    if (!window.zodWindow) {
      document.getElementById('window-state').textContent = 'The bridge is not ready.';
      return false;
    }
    zodWindow.onStateChange = function (state) {
      document.getElementById('window-state').textContent =
        state === 0 ? 'in front' : 'behind another window';
      console.log('sample: window state ' + state);
    };
    return true;
  }

  document.getElementById('open-window').addEventListener('click', function () {
    // Slides in from the right in 300 ms; closing it slides it back out.
    if (ready()) zodWindow.open('second', '0', 'window.html?from=sample', '10', '', '', '0', '300');
  });

  document.getElementById('open-popover').addEventListener('click', function () {
    if (!ready()) return;
    var note =
      '<html><body style="margin:0;font-family:sans-serif;background:#23395d;color:#fff">' +
      '<p style="padding:12px;margin:0">A popover over the page. Tap it to close it.</p>' +
      '<script>document.body.addEventListener("click", function () {' +
      ' zodWindow.close(); });</scr' + 'ipt></body></html>';
    zodWindow.openPopover('note', '1', '', note, '20', '140', '280', '90');
  });

  document.getElementById('turn-page').addEventListener('click', function () {
    if (!ready()) return;
    zodWindow.beginAnimition();
    zodWindow.setAnimitionDuration('400');
    zodWindow.setAnimitionAutoReverse('1');
    zodWindow.makeRotate('0.2', '0', '0', '1');
    zodWindow.makeScale('0.9', '0.9', '1');
    zodWindow.commitAnimition();
  });
})();
