// The store pages' script. It talks to the app through the bridge the app
// injects at document start (window.appBridge: callHandler(name, data,
// answer)); in a plain browser there is no bridge and links simply navigate.
(function () {
  'use strict';

  function bridge() {
    var b = window.appBridge;
    return b && typeof b.callHandler === 'function' ? b : null;
  }

  function call(name, data, answer) {
    var b = bridge();
    if (!b)
      return false;
    try {
      b.callHandler(name, data || {}, answer);
    } catch (e) {
      return false;
    }
    return true;
  }

  function payloadOf(element, attribute) {
    var text = element.getAttribute(attribute || 'data-payload');
    if (!text)
      return {};
    try {
      return JSON.parse(text);
    } catch (e) {
      return {};
    }
  }

  function toast(text) {
    var box = document.getElementById('toast');
    if (!box)
      return;
    box.textContent = text;
    box.hidden = false;
    clearTimeout(toast.timer);
    toast.timer = setTimeout(function () { box.hidden = true; }, 1500);
  }

  // Called by the app once the page's book is on the shelf.
  window.hasFavorite = function (flag) {
    if (Number(flag) !== 1)
      return;
    document.body.setAttribute('data-on-shelf', '1');
    var add = document.getElementById('add');
    if (add) {
      add.textContent = '已在书架';
      add.classList.add('on-shelf');
      add.setAttribute('data-bridge', 'showToast');
      add.setAttribute('data-payload', JSON.stringify({ msg: '已在书架' }));
    }
  };

  function onClick(event) {
    var target = event.target.closest ? event.target.closest('[data-bridge], [data-event]') : null;
    if (!target)
      return;
    var code = target.getAttribute('data-event');
    if (code)
      call('webviewClick', { code: code });
    var name = target.getAttribute('data-bridge');
    if (!name)
      return;
    if (call(name, payloadOf(target)))
      event.preventDefault();
    else if (target.tagName !== 'A' || target.getAttribute('href').indexOf('javascript:') === 0)
      event.preventDefault();
  }

  // Tells the app which book the page shows, so it can mark it when shelved.
  function announceBook() {
    var actions = document.querySelector('[data-mark]');
    if (actions)
      call(actions.getAttribute('data-mark'), payloadOf(actions, 'data-mark-payload'));
  }

  var started = false;
  function start() {
    if (started || !bridge())
      return;
    started = true;
    announceBook();
  }

  window.store = { call: call, toast: toast, hasBridge: function () { return !!bridge(); } };

  document.addEventListener('click', onClick, false);
  document.addEventListener('DOMContentLoaded', start, false);
})();
