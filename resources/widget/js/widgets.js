// Starts the widget shipped in this widget's "plugin" folder and shows what
// it hands back when it finishes.
(function () {
  var result = document.getElementById('widget-result');

  window.sampleWidgetResult = function (text) {
    result.textContent = '✓ the plug-in widget answered: ' + text;
    result.className = 'status ok';
    console.log('sample: the plug-in widget answered: ' + text);
  };

  document.getElementById('start-widget').addEventListener('click', function () {
    if (!window.zodWidget) {
      result.textContent = '✗ the engine is not ready yet';
      result.className = 'status bad';
      return;
    }
    zodWidget.cbStartWidget = function (opId, type, code) {
      if (code !== 0) {
        result.textContent = '✗ the plug-in widget could not start (' + code + ')';
        result.className = 'status bad';
      }
    };
    // Transition 9 moves the widget in from the right over 300 ms.
    zodWidget.startWidget('10001002', '9', 'sampleWidgetResult', 'hello from the sample',
                          '300');
  });
})();
