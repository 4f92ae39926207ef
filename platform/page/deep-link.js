// Deep links: the page interface __DESKTOP__.deepLink. New links arrive as the event deep-link://new-url.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.deepLink) return;
  const call = function (command, args) { return desktop.invoke('plugin:deep-link|' + command, args || {}); };
  Object.defineProperty(desktop, 'deepLink', {
    value: Object.freeze({
      getCurrent: function () { return call('get_current'); },
      register: function (scheme) { return call('register', { protocol: scheme }); },
      unregister: function (scheme) { return call('unregister', { protocol: scheme }); },
      isRegistered: function (scheme) { return call('is_registered', { protocol: scheme }); },
      onOpenUrl: function (handler) {
        return desktop.event.listen('deep-link://new-url', function (e) { handler(e.payload); });
      },
    }),
    enumerable: true,
  });
})();
