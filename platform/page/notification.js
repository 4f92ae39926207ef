// Desktop notifications: the page interface __DESKTOP__.notification.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.notification) return;
  const call = function (command, args) { return desktop.invoke('plugin:notification|' + command, args || {}); };
  Object.defineProperty(desktop, 'notification', {
    value: Object.freeze({
      isPermissionGranted: function () { return call('is_permission_granted'); },
      requestPermission: function () { return call('request_permission'); },
      sendNotification: function (options) {
        const o = typeof options === 'string' ? { title: options } : options || {};
        return call('notify', { options: o });
      },
    }),
    enumerable: true,
  });
})();
