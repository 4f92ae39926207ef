// Launch at login: the page interface __DESKTOP__.autostart.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.autostart) return;
  const call = function (command, args) { return desktop.invoke('plugin:autostart|' + command, args || {}); };
  Object.defineProperty(desktop, 'autostart', {
    value: Object.freeze({
      enable: function () { return call('enable'); },
      disable: function () { return call('disable'); },
      isEnabled: function () { return call('is_enabled'); },
    }),
    enumerable: true,
  });
})();
