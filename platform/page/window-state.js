// Remembered window state: the page interface __DESKTOP__.windowState.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.windowState) return;
  const call = function (command, args) { return desktop.invoke('plugin:window-state|' + command, args || {}); };
  Object.defineProperty(desktop, 'windowState', {
    value: Object.freeze({
      saveWindowState: function (flags) { return call('save_window_state', { flags: flags }); },
      restoreState: function (label, flags) { return call('restore_state', { label: String(label), flags: flags }); },
      filename: function () { return call('filename'); },
    }),
    enumerable: true,
  });
})();
