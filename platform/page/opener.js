// Opening URLs and files with the system's handler: the page interface __DESKTOP__.opener.
// Link clicks are left to the web view, so "_blank" links reach the window's new-window hook.
(function () {
  'use strict';
  const desktop = window.__DESKTOP__;
  if (!desktop || desktop.opener) return;
  const call = function (command, args) { return desktop.invoke('plugin:opener|' + command, args || {}); };
  Object.defineProperty(desktop, 'opener', {
    value: Object.freeze({
      openUrl: function (url, openWith) { return call('open_url', { url: String(url), with: openWith }); },
      openPath: function (path, openWith) { return call('open_path', { path: String(path), with: openWith }); },
      revealItemInDir: function (path) { return call('reveal_item_in_dir', { path: String(path) }); },
    }),
    enumerable: true,
  });
})();
