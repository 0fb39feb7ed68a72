// The sample widget's messages: dialogs, toasts, status-bar notices and
// pull-to-refresh. Each answer is shown on the page and on the console.
(function () {
  function answer(text) {
    document.getElementById('messages-answer').textContent = text;
    console.log('sample: ' + text);
  }

  var notices = 0;
  var actions = {
    alert: function () { zodWindow.alert('Corvane', 'An alert has one button.', 'OK'); },
    confirm: function () { zodWindow.confirm('Corvane', 'Keep this page?', 'Keep,Leave'); },
    prompt: function () {
      zodWindow.prompt('Corvane', 'What is your name?', 'your name', 'OK,Cancel');
    },
    sheet: function () { zodWindow.actionSheet('Share with', 'Cancel', 'Mail,Message,Copy'); },
    toast: function () { zodWindow.toast('0', '8', 'Saved', '2000'); },
    spinner: function () { zodWindow.toast('1', '5', 'Working…', '3000'); },
    notice: function () {
      notices += 1;
      zodWindow.statusBarNotification('', 'Notice ' + notices + ' (each stays 5 seconds)');
    }
  };

  document.getElementById('messages').addEventListener('click', function (event) {
    var action = actions[event.target.getAttribute('data-message')];
    if (action) action();
  });

  var previous = window.zodOnload;
  window.zodOnload = function () {
    if (typeof previous === 'function') previous.apply(this, arguments);
    zodWindow.cbConfirm = function (opId, type, index) { answer('confirm: button ' + index); };
    zodWindow.cbPrompt = function (opId, type, json) {
      var result = JSON.parse(json);
      answer('prompt: button ' + result.num + ', text ' + result.value);
    };
    zodWindow.cbActionSheet = function (opId, type, index) {
      answer('action sheet: button ' + index);
    };
    // Pull-to-refresh of the top edge with the full bounce view.
    zodWindow.setBounce('1');
    zodWindow.notifyBounceEvent('0', '1');
    zodWindow.showBounceView('0', '', '1');
    zodWindow.onBounceStateChange = function (edge, state) {
      if (state !== 2) return;
      answer('refreshing…');
      setTimeout(function () {
        zodWindow.resetBounceView('0');
        answer('refreshed at ' + new Date().toLocaleTimeString());
      }, 1500);
    };
  };
})();
