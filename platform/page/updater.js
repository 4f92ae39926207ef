// Updates: the page interface __DESKTOP__.updater.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.updater) return;
  const call = function (command, args) { return desktop.invoke('plugin:updater|' + command, args || {}); };
  Object.defineProperty(desktop, 'updater', {
    value: Object.freeze({
      check: function () { return call('check'); },
      downloadAndInstall: function () { return call('download_and_install'); },
    }),
    enumerable: true,
  });
})();
